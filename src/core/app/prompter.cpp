/*
 * Converts message boxes between the platform's single type number and MessageSpec, and supplies
 * the Prompter behaviour that needs no windows.
 */
#include "core/app/prompter.h"

namespace remit {

MessageSpec MessageSpec::fromType(const QString &text, int type, const QString &caption)
{
    MessageSpec request;
    request.text = text;
    request.caption = caption;
    // The type holds three bit fields: 292 is 256 + 32 + 4, giving YesNo, the question icon and
    // default button 1, the second. Unknown button codes fall back to Ok, unknown icons to None.
    switch (type & 0x0F) {
    case 1: request.buttons = MsgButtons::OkCancel; break;
    case 2: request.buttons = MsgButtons::AbortRetryIgnore; break;
    case 3: request.buttons = MsgButtons::YesNoCancel; break;
    case 4: request.buttons = MsgButtons::YesNo; break;
    case 5: request.buttons = MsgButtons::RetryCancel; break;
    default: request.buttons = MsgButtons::Ok; break;
    }
    switch (type & 0xF0) {
    case 16: request.icon = MsgIcon::Stop; break;
    case 32: request.icon = MsgIcon::Question; break;
    case 48: request.icon = MsgIcon::Exclamation; break;
    case 64: request.icon = MsgIcon::Information; break;
    default: request.icon = MsgIcon::None; break;
    }
    request.defaultButton = (type & 0xF00) / 256;
    return request;
}

int MessageSpec::type() const
{
    // Relies on MsgButtons being declared in the platform's order, Ok = 0 to RetryCancel = 5;
    // reordering the enum would change the number.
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

void Prompter::waitFor(const QString &, const std::function<void()> &work)
{
    // Runs on the calling thread, so whatever the work throws reaches the caller directly.
    work();
}

bool Prompter::askYesNo(const QString &text, const QString &caption, bool defaultNo)
{
    MessageSpec request;
    request.text = text;
    request.caption = caption;
    request.icon = MsgIcon::Question;
    request.buttons = MsgButtons::YesNo;
    // The buttons stand in the order Yes, No, so index 1 preselects No.
    request.defaultButton = defaultNo ? 1 : 0;
    return message(request) == MsgResult::Yes;
}

} // namespace remit
