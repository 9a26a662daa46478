/*
 * Turns an operation type, read against the stored operation group, into mode, flag and key-action
 * codes kept in members. While the group is 0, setOperationType returns false and changes nothing.
 */
#include "CHandleStatusControl.h"

CHandleStatusControl::CHandleStatusControl() = default;
CHandleStatusControl::~CHandleStatusControl() = default;

void CHandleStatusControl::setDraggerOptions(const float options[5])
{
    for (int i = 0; i < 5; ++i)
        m_draggerOptions[i] = options[i];
}

bool CHandleStatusControl::setOperationType(unsigned type)
{
    if (m_operationGroup == 0)
        return false;
    m_flagA = 0;
    m_flagB = 0;
    auto navigate = [this](int mode, int escape) {
        m_operationMode = mode;
        m_operationCodeB = 0;
        m_escapeAction = escape;
        m_deleteKeyAction = 0;
    };
    // Also raises m_flagC, which navigate leaves as it was and setOperationType never lowers.
    auto pickPreset = [this](int escape, int deleteKey) {
        m_flagB = 1;
        m_flagC = 1;
        m_operationMode = 3;
        m_operationCodeB = 0;
        m_escapeAction = escape;
        m_deleteKeyAction = deleteKey;
    };
    switch (type) {
    case 0:
        // Only type 0 depends on the group: group 2 gives mode 11, groups 1 and 3 give mode 3 with
        // different escape and delete codes.
        if (m_operationGroup == 1)
            pickPreset(12, 10);
        else if (m_operationGroup == 2)
            navigate(11, 8);
        else if (m_operationGroup == 3)
            pickPreset(8, 0);
        else
            return true;
        break;
    case 1:
    case 5:
        navigate(11, 9);
        break;
    case 2:
        m_flagA = 1;
        navigate(11, 9);
        break;
    case 3:
        navigate(1, 9);
        break;
    case 4:
        navigate(2, 9);
        break;
    case 6:
        navigate(5, 9);
        break;
    case 9:
        pickPreset(12, 10);
        break;
    // Flags A and B were cleared before the switch, so they end at 0 here too.
    default: // 7, 8 and above 9 keep every code
        return true;
    }
    m_operationCodeC = 6;
    m_operationCodeD = 0;
    m_operationCodeE = 1;
    m_rightButtonAction = 7;
    m_operationCodeG = 2;
    return true;
}
