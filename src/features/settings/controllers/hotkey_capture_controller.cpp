/*
 * Runs one hotkey capture as a small state machine. startCapture clears the held keys and enters
 * capturing; keyPressed and keyReleased then track modifiers in the order pressed, and the first
 * named non-modifier key ends the capture through _finish. Each state change emits changed, so the
 * control re-reads state, capturedDisplay and helpText. A finished capture stores the hotkey,
 * emits hotkeyCaptured and a notice, and returns to idle. Escape, lost focus or a key with no
 * modifier cancels instead and leaves the previous hotkey in place.
 */
#include "hotkey_capture_controller.h"

#include "shared/utils/hotkey_format.h"

namespace {

// The order modifiers are written in, whatever order they were pressed in.
const QStringList modifierOrder = {QStringLiteral("cmd"), QStringLiteral("ctrl"), QStringLiteral("option"),
                                   QStringLiteral("shift")};

// Filters modifierOrder by what is held, so pressing shift and then ctrl yields ["ctrl", "shift"].
// The written text is therefore the same whatever order the keys were pressed in.
QStringList orderedModifiers(const QStringList &held)
{
    QStringList ordered;
    for (const QString &name : modifierOrder) {
        if (held.contains(name))
            ordered.append(name);
    }
    return ordered;
}

} // namespace

HotkeyCaptureController::HotkeyCaptureController(QObject *parent)
    : QObject(parent)
{}

void HotkeyCaptureController::setHotkey(const QString &hotkey)
{
    // An equal value emits nothing, so bindings are not refreshed for no change.
    if (hotkey == m_hotkey)
        return;
    m_hotkey = hotkey;
    emit changed();
}

QString HotkeyCaptureController::hotkeyDisplay() const
{
    return HotkeyFormat::formatHotkeyForDisplay(m_hotkey);
}

QString HotkeyCaptureController::capturedDisplay() const
{
    if (m_heldModifiers.isEmpty() && !m_mainKey)
        return QStringLiteral("Press keys...");
    // With ctrl held and no main key, parts is ["ctrl", ""]. The empty part shows as "...", giving
    // the formatted ctrl, then "+...".
    QStringList parts = orderedModifiers(m_heldModifiers);
    parts.append(m_mainKey.value_or(QString()));
    QStringList shown;
    for (const QString &part : parts)
        shown.append(part.isEmpty() ? QStringLiteral("...") : HotkeyFormat::formatHotkeyForDisplay(part));
    return shown.join(QLatin1Char('+'));
}

QString HotkeyCaptureController::helpText() const
{
    return m_capturing
               ? QStringLiteral("Press your desired hotkey combination. Press Escape to cancel.")
               : QStringLiteral(
                     "Hotkey must include at least one modifier (Ctrl, Alt, Shift, Super) and a key.");
}

void HotkeyCaptureController::_reset(bool capturing)
{
    m_capturing = capturing;
    m_heldModifiers.clear();
    m_mainKey.reset();
    emit changed();
}

void HotkeyCaptureController::startCapture()
{
    _reset(true);
}

void HotkeyCaptureController::cancel()
{
    _reset(false);
}

void HotkeyCaptureController::focusLost()
{
    if (m_capturing)
        cancel();
}

std::optional<QString> HotkeyCaptureController::modifierName(int key)
{
    switch (key) {
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return QStringLiteral("cmd");
    case Qt::Key_Control:
        return QStringLiteral("ctrl");
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return QStringLiteral("option");
    case Qt::Key_Shift:
        return QStringLiteral("shift");
    default:
        return std::nullopt;
    }
}

std::optional<QString> HotkeyCaptureController::keyName(int key, const QString &text)
{
    // Letter key codes are contiguous, so Key_C gives "c"; names are always lower case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    // Key_F3 gives 3 - 1 + 1 = 3, hence "f3"; F13 and above get no name here.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("f%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("space");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("return");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("tab");
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return QStringLiteral("delete");
    default:
        break;
    }
    // A key whose label is a single letter or digit the key code does not
    // name (keyboard layouts with other letters).
    if (text.size() == 1 && text.at(0).isLetterOrNumber() && text.at(0).toLower().unicode() < 128) {
        const QString lower = text.toLower();
        if (HotkeyFormat::isValid(QStringLiteral("cmd+") + lower))
            return lower;
    }
    return std::nullopt;
}

bool HotkeyCaptureController::keyPressed(int key, const QString &text, bool autoRepeat)
{
    if (!m_capturing)
        return false;
    // Repeats are consumed but ignored, so holding a key cannot finish the capture twice or re-add
    // a modifier.
    if (autoRepeat)
        return true;
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    // A modifier pressed again is not added a second time; the display is refreshed either way.
    if (const auto modifier = modifierName(key)) {
        if (!m_heldModifiers.contains(*modifier))
            m_heldModifiers.append(*modifier);
        emit changed();
        return true;
    }
    // A key with no name is consumed without ending the capture, so the user can simply try
    // another key.
    if (const auto name = keyName(key, text))
        _finish(*name);
    return true;
}

bool HotkeyCaptureController::keyReleased(int key)
{
    if (!m_capturing)
        return false;
    // A released modifier leaves the held list. Pressing ctrl, releasing it and then pressing "a"
    // therefore counts as no modifier.
    if (const auto modifier = modifierName(key); modifier && !m_mainKey) {
        m_heldModifiers.removeAll(*modifier);
        emit changed();
    }
    return true;
}

void HotkeyCaptureController::_finish(const QString &mainKey)
{
    // The main key is published first, so the display briefly shows the full combination before it
    // is checked.
    m_mainKey = mainKey;
    emit changed();
    // Pressing "a" alone, for example, reports the error and cancels, leaving m_hotkey unchanged.
    if (m_heldModifiers.isEmpty()) {
        emit notice(QStringLiteral("Hotkey must include at least one modifier"), true);
        cancel();
        return;
    }
    QStringList parts = orderedModifiers(m_heldModifiers);
    parts.append(mainKey);
    const QString captured = parts.join(QLatin1Char('+'));
    if (captured.isEmpty()) {
        emit notice(QStringLiteral("Invalid hotkey combination"), true);
        cancel();
        return;
    }
    // _reset emits changed before the new hotkey is assigned, so a second changed follows carrying
    // it; the held keys are already cleared by then.
    _reset(false);
    m_hotkey = captured;
    emit changed();
    emit hotkeyCaptured(captured);
    emit notice(QStringLiteral("Hotkey updated to: ") + HotkeyFormat::formatHotkeyForDisplay(captured),
                false);
}
