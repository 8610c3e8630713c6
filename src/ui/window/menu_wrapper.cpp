#include "ui/window/menu_wrapper.h"

namespace remit {

menu_wrapper::menu_wrapper(const UiContext &context, Procedure procedure)
    : baseform(context), m_procedure(std::move(procedure))
{}

bool menu_wrapper::Init(int lnNumPad, const QString &lcPopUp)
{
    baseform::Init(lnNumPad, lcPopUp);
    // Whatever the procedure does, the row comes back and the entry goes.
    struct CleanUp {
        menu_wrapper *self;
        ~CleanUp() { self->Destroy(); }
    } cleanUp{this};
    if (m_procedure)
        m_procedure(*this);
    return false;
}

bool menu_wrapper::run(const UiContext &context, int lnNumPad, const QString &lcPopUp, Procedure procedure)
{
    return baseform::open(new menu_wrapper(context, std::move(procedure)), lnNumPad, lcPopUp);
}

} // namespace remit
