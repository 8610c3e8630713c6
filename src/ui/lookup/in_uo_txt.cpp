#include "ui/lookup/in_uo_txt.h"

#include <QValidator>

namespace remit {

namespace {

// Typed letters become capitals as they are typed; every text is accepted.
class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

in_uo_txt::in_uo_txt(QWidget *parent) : in_uo(parent)
{
    txtUO->setValidator(new CapitalsValidator(txtUO));
}

} // namespace remit
