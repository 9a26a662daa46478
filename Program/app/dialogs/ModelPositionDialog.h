#pragma once
// Places a newly loaded model by hand: the user picks a base point (and a
// second point) on the current model and on the new one; "应用(&A)" moves,
// turns and scales the new entities so their points land on the current
// model's points.
#include "orvista/Box3.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

class ModelPositionDialog : public QDialog {
    Q_OBJECT
public:
    ModelPositionDialog(const orvista::Box3& current, const orvista::Box3& added, bool singlePoint,
                        const QString& configFile, QWidget* parent);

    void onPickPoint(double x, double y, double z);
    // Row-major matrix that apply uses: scale and turn about the new base
    // point, then move by the offset.
    std::array<double, 16> placementMatrix() const;
    void apply();
    int side() const { return m_side; }

signals:
    void transformEntities(const std::array<double, 16>& m);
    void zoomTo(const orvista::Box3& box);

private:
    void showPoints(int side);
    void updateValues();
    void setEditable(bool on);

    bool m_singlePoint;
    int m_side = 0;
    orvista::Box3 m_currentExtents, m_newExtents;
    std::array<double, 3> m_currentBase{}, m_currentSecond{}, m_newBase{}, m_newSecond{};
    bool m_currentNextIsBase = true, m_newNextIsBase = true;
    QString m_configFile;
    QLabel* m_currentLabel;
    QLabel* m_newLabel;
    QLineEdit* m_edits[5];
    QCheckBox* m_paraEdit;
    QCheckBox* m_ignoreZ;

public:
    // Keeps the new entities' box after an apply (set by the owner).
    void setNewExtents(const orvista::Box3& box) { m_newExtents = box; }
};
