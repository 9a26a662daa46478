#pragma once
// The view's small dialogs. Their callers fill the members, run them
// modally and read the members after OK: the altitude of a horizontal cut,
// the cell size of a grid cut and the exploded view's settings. (The
// document link editor is the association pane's, in SmallDialogs.h.)
#include "orvista/DialogValues.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;

// "水平剖切高程": OK takes the altitude only when the text is a number.
class AltitudeDialog : public QDialog {
    Q_OBJECT
public:
    explicit AltitudeDialog(QWidget* parent = nullptr);
    // Shown with two decimals when the dialog opens.
    double altitude = 0.0;
    // The extents of the visible model the caller sets; not shown.
    double lowest = 0.0, highest = 0.0;
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_edit;
};

// "栅格参数": the cell's length and width, each 0.1 to 1000 metres.
class GridDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridDialog(QWidget* parent = nullptr);
    double cellLength = 1.0, cellWidth = 1.0;
    QLineEdit* lengthEdit() const { return m_length; }
    QLineEdit* widthEdit() const { return m_width; }
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_length;
    QLineEdit* m_width;
};

// "爆炸图参数": base point, mode and displacement ratio, read from and
// written to section "VIEWPARA" of the configuration file.
class ExplodeParamDialog : public QDialog {
    Q_OBJECT
public:
    ExplodeParamDialog(const QString& configFile, QWidget* parent = nullptr);
    orvista::ExplodeSettings settings() const { return m_settings; }
    QComboBox* basePointBox() const { return m_base; }
    QComboBox* modeBox() const { return m_mode; }
    QLineEdit* ratioEdit() const { return m_ratio; }
    void accept() override;

private:
    QString m_configFile;
    orvista::ExplodeSettings m_settings;
    QComboBox* m_base;
    QComboBox* m_mode;
    QLineEdit* m_ratio;
};
