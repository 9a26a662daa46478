#pragma once
// A saved viewpoint ("视点") or viewpoint group ("分类") of the viewer: the
// camera, the projection volume and the model box of the moment it was
// captured, its persistent view record (one <view> element whose attributes
// hold the identity and whose 23 children hold one field each), and the two
// JSON texts a published package carries per viewpoint.
#include <QnGePoint.h>
#include <QnGeVector.h>

#include <string>

class ViewpointView;

class ViewPointRecord {
public:
    // A new record: a new GUID id, the name "default", type 0, Scale 1.0 and
    // every other number 0; xml is the template.
    ViewPointRecord();
    // A new record read from a view record; xml stays the template.
    explicit ViewPointRecord(const std::wstring& viewXml);

    // Reads a view record into the fields: the root <view> element's
    // attributes and its own field elements (member records nested in a
    // group are not read). Text that is no XML, a root that is not "view",
    // and absent elements or attributes leave the fields as they are.
    void FromXml(const std::wstring& text);
    // The template filled with the fields, as one line; the record is not
    // changed.
    std::wstring ToXml() const;

    // The view JSON (every field, 25 members) and the viewpoint override
    // JSON (the eye as cameraPosition and the package viewers' constant
    // members); members in the byte order of their keys, tab-indented,
    // without a final line break.
    std::wstring ToJson() const;
    std::wstring ToOverrideJson() const;

    // Copies the view's camera (eye, up, eye minus target), its projection
    // volume and flag, and the model box (when the model has one of some
    // size) into the record; nothing without a view.
    static void CaptureFromView(ViewPointRecord& record, ViewpointView& view);
    // Puts a viewpoint (type 0) back on the view and redraws; a group is
    // never applied. A record whose volume is not a usable perspective
    // (captured before the view had one) keeps the view's projection, and
    // one without a viewing direction keeps the view's target.
    static void ApplyToView(const ViewPointRecord& record, ViewpointView& view);

    // The view record every record fills.
    static const wchar_t* Template();

    std::wstring id;
    std::wstring name;
    int Pers = 0;
    double Fd = 0.0;
    double Nd = 0.0;
    double Td = 0.0;
    double Roff = 0.0;
    double Uoff = 0.0;
    double Hext = 0.0;
    double Vext = 0.0;
    QnGePoint Org;
    QnGePoint Vdir; // from the target to the eye
    QnGeVector Udir;
    QnGeVector Rdir;
    double Scale = 1.0;
    int Crpatv = 0;
    int Crpvbl = 0;
    QnGePoint Crpmin;
    QnGePoint Crpmax;
    QnGePoint Secmin;
    QnGePoint Secmax;
    QnGePoint Secorg;
    QnGeVector Secxdir;
    QnGeVector Secydir;
    QnGeVector Seczdir;
    std::wstring parentid;
    int type = 0; // 0 a viewpoint, 1 a group
    std::wstring xml;
};
