/*
 * Lets stored expressions read, write and call the application object by name. A static table maps
 * each upper-cased property name to a pointer to a CSFW member; property and setProperty look the
 * name up there and let std::visit pick the code for the member's type. Methods have no such
 * table: callMethod compares the name with a fixed set and forwards to CSFW. No value is cached
 * here, so a change made on the C++ side is seen by the next expression.
 */
#include "core/app/csfw_object.h"

#include "core/app/csfw.h"
#include "platform/xbase/xbase_error.h"

#include <QHash>

#include <variant>

namespace remit {

namespace {

using Member = std::variant<QString CSFW::*, int CSFW::*, double CSFW::*, bool CSFW::*>;

// Built once, on the first call. The entries are pointers to members, not to an object, so the
// table itself is tied to no CSFW; the caller supplies the object. A member without an entry, such
// as helpFile, is invisible to expressions.
const QHash<QString, Member> &members()
{
    static const QHash<QString, Member> table = [] {
        QHash<QString, Member> t;
        // Keys are stored in upper case and the lookups upper-case the name they are given, which
        // makes names case-insensitive: "clientmode" and "ClientMode" both find CLIENTMODE. A new
        // member must have one of the four types of Member.
        const auto add = [&t](const char *name, Member m) { t.insert(QString::fromLatin1(name).toUpper(), m); };
        add("cMainWindCaption", &CSFW::cMainWindCaption);
        add("cOldWindCaption", &CSFW::cOldWindCaption);
        add("LocalPath", &CSFW::LocalPath);
        add("SQLServer", &CSFW::SQLServer);
        add("SQLDatabase", &CSFW::SQLDatabase);
        add("hServer", &CSFW::hServer);
        add("sql_fullname", &CSFW::sql_fullname);
        add("LowSpeedConnection", &CSFW::LowSpeedConnection);
        add("TimeLevel", &CSFW::TimeLevel);
        add("Session_ID", &CSFW::Session_ID);
        add("User_Login", &CSFW::User_Login);
        add("Login_Pass", &CSFW::Login_Pass);
        add("User_Name", &CSFW::User_Name);
        add("User_ID", &CSFW::User_ID);
        add("User_Kod", &CSFW::User_Kod);
        add("User_Role", &CSFW::User_Role);
        add("LastErr", &CSFW::LastErr);
        add("PrintCodePage", &CSFW::PrintCodePage);
        add("PrintName", &CSFW::PrintName);
        add("ClientMode", &CSFW::ClientMode);
        add("cr_Os_id", &CSFW::cr_Os_id);
        add("cr_Num_ob", &CSFW::cr_Num_ob);
        add("cr_Nomer_ob", &CSFW::cr_Nomer_ob);
        add("cr_dir", &CSFW::cr_dir);
        add("cr_key", &CSFW::cr_key);
        add("cr_rounding", &CSFW::cr_rounding);
        add("OrderNumberMin", &CSFW::OrderNumberMin);
        add("OrderNumberMax", &CSFW::OrderNumberMax);
        add("cr_os_idr", &CSFW::cr_os_idr);
        add("cr_date", &CSFW::cr_date);
        add("cr_sig_pin", &CSFW::cr_sig_pin);
        add("cr_enc_pin", &CSFW::cr_enc_pin);
        add("cr_code_ka", &CSFW::cr_code_ka);
        add("cr_znum_ka", &CSFW::cr_znum_ka);
        add("SPS_IP", &CSFW::SPS_IP);
        add("SPS_Server_IP", &CSFW::SPS_Server_IP);
        add("SPS_Server_Port", &CSFW::SPS_Server_Port);
        add("SPS_Version", &CSFW::SPS_Version);
        add("SPS_Station", &CSFW::SPS_Station);
        add("SPS_Operator", &CSFW::SPS_Operator);
        add("SPS_ARM", &CSFW::SPS_ARM);
        add("SPS_ARM_KT", &CSFW::SPS_ARM_KT);
        add("SPS_RUPS", &CSFW::SPS_RUPS);
        add("SPS_Index", &CSFW::SPS_Index);
        add("SPS_Filial", &CSFW::SPS_Filial);
        add("SPS_SOATO", &CSFW::SPS_SOATO);
        add("SPS_SOATO2", &CSFW::SPS_SOATO2);
        add("SPS_Date", &CSFW::SPS_Date);
        add("SPS_Check_Payment", &CSFW::SPS_Check_Payment);
        return t;
    }();
    return table;
}

// Throws PropertyNotFound for an unknown name. The reference stays valid because the table is
// never changed after it is built.
const Member &memberOf(const QString &name)
{
    const auto it = members().constFind(name.toUpper());
    if (it == members().cend())
        throw XbaseError(XbaseError::PropertyNotFound, QStringLiteral("Property %1 is not found.").arg(name.toUpper()));
    return *it;
}

// Expects a name already in upper case. The list must agree with the branches of callMethod: a
// method added to only one of them would be denied by hasMember, or announced and then passed on
// to the base class.
bool isMethod(const QString &upper)
{
    static const QStringList methods{"ERRMESSAGE", "SHOWCAPTION", "SQL_CONNECT", "SQL_QUIT", "SHOWINFO"};
    return methods.contains(upper);
}

[[noreturn]] void typeMismatch()
{
    throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("Data type mismatch."));
}

} // namespace

bool CsfwObject::hasMember(const QString &name) const
{
    const QString upper = name.toUpper();
    return members().contains(upper) || isMethod(upper);
}

Value CsfwObject::property(const QString &name) const
{
    // The visitor is instantiated for every member type, and if constexpr keeps only the branch
    // that fits, so each return is compiled for its own type alone.
    return std::visit(
        [this](auto member) -> Value {
            using T = std::remove_reference_t<decltype(m_app.*member)>;
            if constexpr (std::is_same_v<T, QString>)
                return Value(m_app.*member);
            else if constexpr (std::is_same_v<T, bool>)
                return Value(m_app.*member);
            else if constexpr (std::is_same_v<T, int>)
                return Value(m_app.*member);
            else
                return Value(m_app.*member, -1);
        },
        memberOf(name));
}

void CsfwObject::setProperty(const QString &name, const Value &value)
{
    // memberOf runs before the visitor, so an unknown name is reported as such even when the
    // value's type would be wrong too. The member is assigned only after the type check and keeps
    // its old value on a mismatch.
    std::visit(
        [this, &value](auto member) {
            using T = std::remove_reference_t<decltype(m_app.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                if (!value.isText())
                    typeMismatch();
                m_app.*member = value.text();
            } else if constexpr (std::is_same_v<T, bool>) {
                // Only a logical value is accepted: writing the number 1 to SPS_Check_Payment is a
                // type mismatch, not true.
                if (value.type() != Value::Type::Logical)
                    typeMismatch();
                m_app.*member = value.logical();
            } else {
                // Shared by int and double members; T converts the number to the member's own
                // type.
                if (!value.isNumeric())
                    typeMismatch();
                m_app.*member = T(value.number());
            }
        },
        memberOf(name));
}

Value CsfwObject::callMethod(const QString &name, EvalContext &context, const QList<Value> &args)
{
    const QString upper = name.toUpper();
    if (upper == u"ERRMESSAGE") {
        // A call without arguments still shows the box, with an empty text.
        const QString text = args.isEmpty() ? QString() : args.at(0).text();
        if (args.size() > 1)
            m_app.ErrMessage(text, args.at(1).text());
        else
            m_app.ErrMessage(text);
        // The C++ method returns nothing, but an expression needs a value, so the call yields
        // true.
        return Value(true);
    }
    if (upper == u"SHOWCAPTION") {
        m_app.ShowCaption();
        return Value(true);
    }
    if (upper == u"SHOWINFO") {
        m_app.ShowInfo();
        return Value(true);
    }
    // Runs the whole configuration step with its messages, and the expression gets its success or
    // failure.
    if (upper == u"SQL_CONNECT")
        return Value(m_app.Sql_Connect());
    if (upper == u"SQL_QUIT")
        return Value(m_app.SQL_Quit());
    // Names not handled above go to the base class in their original spelling.
    return XObject::callMethod(name, context, args);
}

} // namespace remit
