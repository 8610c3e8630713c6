#pragma once

#include "platform/xbase/eval/xobject.h"

namespace remit {

class CSFW;

// The application object as stored expressions and pasted commands see it: `oapp.ClientMode`,
// `oapp.User_ID`, `oapp.ErrMessage(...)`. Reads and writes go straight to the CSFW members, so
// the C++ code and the expressions share one object.
class CsfwObject final : public XObject {
public:
    explicit CsfwObject(CSFW &app) : m_app(app) {}

    QString className() const override { return QStringLiteral("CSFW"); }
    bool hasMember(const QString &name) const override;
    Value property(const QString &name) const override;
    void setProperty(const QString &name, const Value &value) override;
    Value callMethod(const QString &name, EvalContext &context, const QList<Value> &args) override;

private:
    CSFW &m_app;
};

} // namespace remit
