/*
 * Converts between a message type packed into one integer and the separate fields of a message,
 * and asks yes/no questions through the same fields. In the packed form the lowest hexadecimal
 * digit holds the buttons, the next the icon and the third the default button, counted from 0.
 */
#include "core/prompter.h"

namespace remit {

// For example 292 is 256 + 32 + 4: yes and no buttons, a question icon, and the second button as
// default.
MessageSpec MessageSpec::fromType(const QString &text, int type, const QString &caption)
{
    MessageSpec spec;
    spec.text = text;
    spec.caption = caption;
    switch (type & 0x0F) {
    case 1: spec.buttons = MsgButtons::OkCancel; break;
    case 2: spec.buttons = MsgButtons::AbortRetryIgnore; break;
    case 3: spec.buttons = MsgButtons::YesNoCancel; break;
    case 4: spec.buttons = MsgButtons::YesNo; break;
    case 5: spec.buttons = MsgButtons::RetryCancel; break;
    // An unlisted number falls back to a lone OK button, so type() need not return the number that
    // was passed in.
    default: spec.buttons = MsgButtons::Ok; break;
    }
    switch (type & 0xF0) {
    case 16: spec.icon = MsgIcon::Stop; break;
    case 32: spec.icon = MsgIcon::Question; break;
    case 48: spec.icon = MsgIcon::Exclamation; break;
    case 64: spec.icon = MsgIcon::Information; break;
    default: spec.icon = MsgIcon::None; break;
    }
    spec.defaultButton = (type & 0xF00) / 256;
    return spec;
}

int MessageSpec::type() const
{
    // The enumerator's own number becomes the lowest digit, so renumbering MsgButtons would change
    // the result.
    int result = static_cast<int>(buttons);
    switch (icon) {
    case MsgIcon::Stop: result += 16; break;
    case MsgIcon::Question: result += 32; break;
    case MsgIcon::Exclamation: result += 48; break;
    case MsgIcon::Information: result += 64; break;
    case MsgIcon::None: break;
    }
    return result + defaultButton * 256;
}

bool Prompter::askYesNo(const QString &text, const QString &caption, bool defaultNo)
{
    MessageSpec spec;
    spec.text = text;
    spec.caption = caption;
    spec.icon = MsgIcon::Question;
    spec.buttons = MsgButtons::YesNo;
    spec.defaultButton = defaultNo ? 1 : 0;
    // A result other than Yes counts as a no.
    return message(spec) == MsgResult::Yes;
}

} // namespace remit
