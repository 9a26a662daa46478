/*
 * Holds the interaction state as plain member fields with almost no logic: a setter stores its
 * value unchecked and tells nobody. Readers get it in two ways. Pointer getters hand out the
 * address of a field, so a holder sees later changes without asking again, while value getters
 * return a snapshot that must be fetched anew. Nothing here locks, so use from several threads
 * needs outside ordering.
 */
#pragma once
// The interaction status table of the graphics module: which operation mode,
// navigation mode, dragger and recording commands are active. Handlers keep
// the addresses the table hands out and read them on every event. The
// graphics utilities make the module's one table.
#include <cstdint>

#include "CStatusControl.h"
#include "LumevarExport.h"

class LUMEVAR_API CHandleStatusControl : public CStatusControl {
public:
    CHandleStatusControl();
    ~CHandleStatusControl() override;
    // Copying is barred because handed-out addresses point into this one object; changes made to a
    // copy would never reach the holders of those addresses.
    CHandleStatusControl(const CHandleStatusControl&) = delete;
    CHandleStatusControl& operator=(const CHandleStatusControl&) = delete;

    // Applies the preset of the type for the current operation group; false
    // (nothing changed) while the group is 0.
    virtual bool setOperationType(unsigned type);
    // Overwrites the field in place, so a pointer obtained earlier from operationMode() stays
    // valid and reads the new value.
    virtual void setOperationMode(int value) { m_operationMode = value; }
    virtual void setOperationCodeB(int value) { m_operationCodeB = value; }
    virtual void setOperationCodeC(int value) { m_operationCodeC = value; }
    virtual void setOperationCodeD(int value) { m_operationCodeD = value; }
    virtual void setOperationCodeE(int value) { m_operationCodeE = value; }
    virtual void setRightButtonAction(int value) { m_rightButtonAction = value; }
    virtual void setEscapeAction(int value) { m_escapeAction = value; }
    virtual void setDeleteKeyAction(int value) { m_deleteKeyAction = value; }
    // The address is valid only while the table lives. It is not const, so a write through it
    // changes the table just as the setter does.
    virtual int* operationCodeG() { return &m_operationCodeG; }
    virtual void setOperationCodeG(int value) { m_operationCodeG = value; }
    virtual void setFlagA(unsigned char value) { m_flagA = value; }
    virtual void setFlagB(unsigned char value) { m_flagB = value; }
    virtual void setOperationGroup(int value) { m_operationGroup = value; }
    virtual void setFlagC(unsigned char value) { m_flagC = value; }
    // No setter matches this field, so outside code can change it only through this pointer.
    virtual int* auxiliaryCode() { return &m_auxiliaryCode; }
    virtual int* operationMode() { return &m_operationMode; }
    virtual int* operationCodeB() { return &m_operationCodeB; }
    virtual int* operationCodeC() { return &m_operationCodeC; }
    virtual int* operationCodeD() { return &m_operationCodeD; }
    virtual int* operationCodeE() { return &m_operationCodeE; }
    virtual int* rightButtonAction() { return &m_rightButtonAction; }
    virtual int* escapeAction() { return &m_escapeAction; }
    virtual int* deleteKeyAction() { return &m_deleteKeyAction; }
    virtual unsigned char* flagA() { return &m_flagA; }
    // Returned by value, unlike flagA(): a kept result does not follow a later setFlagB().
    virtual unsigned char flagB() { return m_flagB; }
    virtual unsigned char flagC() { return m_flagC; }
    virtual int operationGroup() { return m_operationGroup; }
    virtual void setOptionA(int value) { m_optionA = value; }
    virtual int* optionA() { return &m_optionA; }
    // Widens the stored byte without reducing it to 0 or 1, so a value set as 2 comes back as 2.
    int continuousRendering() const override { return m_continuousRendering; }
    virtual void setContinuousRendering(unsigned char value) { m_continuousRendering = value; }
    virtual int navigationMode() { return m_navigationMode; }
    virtual void setNavigationMode(int value) { m_navigationMode = value; }
    virtual int recordCommand() { return m_recordCommand; }
    virtual void setRecordCommand(int value) { m_recordCommand = value; }
    virtual int dragMode() { return m_dragMode; }
    virtual void setDragMode(int value) { m_dragMode = value; }
    virtual int playbackCommand() { return m_playbackCommand; }
    virtual void setPlaybackCommand(int value) { m_playbackCommand = value; }
    virtual int draggerType() { return m_draggerType; }
    virtual void setDraggerType(int value) { m_draggerType = value; }
    // Points to the first of five floats; valid indexes are 0 to 4.
    virtual float* draggerOptions() { return m_draggerOptions; }
    // The 5 in the parameter is not enforced by the language, since the array arrives as a bare
    // pointer.
    virtual void setDraggerOptions(const float options[5]);
    virtual int statusValue() { return m_statusValue; }
    // Values above the int range turn negative: 4294967295 is stored as -1.
    virtual void setStatusValue(const unsigned& value) { m_statusValue = static_cast<int>(value); }
    virtual int optionE() { return m_optionE; }
    virtual void setOptionE(int value) { m_optionE = value; }

private:
    int m_statusValue = 1;
    unsigned char m_flagA = 0;
    unsigned char m_flagB = 0;
    unsigned char m_flagC = 0;
    // Starts non-zero, as setOperationType() refuses group 0.
    int m_operationGroup = 2;
    int m_auxiliaryCode = 0;
    int m_operationMode = 11;
    int m_operationCodeB = 0;
    int m_operationCodeC = 6;
    int m_operationCodeD = 0;
    int m_operationCodeE = 1;
    int m_rightButtonAction = 7;
    int m_operationCodeG = 2;
    int m_escapeAction = 8;
    int m_deleteKeyAction = 0;
    int m_optionA = 2;
    unsigned char m_continuousRendering = 0;
    int m_navigationMode = 0;
    int m_recordCommand = 0;
    int m_optionE = 0;
    int m_dragMode = 0;
    int m_playbackCommand = 0;
    int m_draggerType = 0;
    float m_draggerOptions[5] = {2.0f, 0.15f, 0.05f, 0.015f, 0.1f};
};
