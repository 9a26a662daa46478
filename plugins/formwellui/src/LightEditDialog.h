#pragma once
// The light editor's window: three columns of values, each shown read-only
// beside its up and down arrows, the step, the light types, reset, OK and
// Cancel. Every change goes through the controller into the three lights.
#include "LightEditController.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace formwellui {

class LightEditDialog : public QDialog {
public:
    // Reads the lights of the working database; shown by the caller.
    explicit LightEditDialog(QWidget* parent = nullptr);

    LightEditController& controller() { return m_controller; }

private:
    void showValues();
    void applyStep();

    LightEditController m_controller;
    QLineEdit* m_values[3][LightEditController::kFieldCount] = {};
    QComboBox* m_types[3] = {};
    QLineEdit* m_step = nullptr;
};

// Opens a new modeless editor when a Qt application runs.
void openLightEditor();

} // namespace formwellui
