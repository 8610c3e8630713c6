/*
 * Parses a JSON layout into a ReportLayout and refuses it at the first error, so a caller gets
 * either a checked layout or an exception. load() reads the file and fromJson() passes its bytes
 * to a LayoutReader, whose read() works from the top object down to single elements. The default
 * font has to be read before groups and bands, because their elements start from it. Group numbers
 * named by variables are checked last, when the number of groups is known. Errors in the content
 * go through fail(), which throws with the source's name and the place.
 */
#include "platform/report/report_layout.h"

#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace remit {

namespace {

// Both limits are inclusive. The error texts below spell the same numbers out, so they must change
// together.
constexpr double kLongestLength = 10000; // millimetres
constexpr double kLargestFont = 1000;    // points

// Reads one layout file and reports the first thing wrong with it, naming where it is.
class LayoutReader {
public:
    explicit LayoutReader(const QString &source) : m_source(source) {}

    // Builds the layout in a local object, so an error on the way leaves no half-read layout
    // behind. Absent sections read as empty objects or arrays and give defaults or empty lists.
    ReportLayout read(const QByteArray &json)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("offset %1: %2").arg(error.offset).arg(error.errorString()));
        if (!doc.isObject())
            fail(QStringLiteral("the file holds no layout object"));
        const QJsonObject root = doc.object();
        allow(root, {"name", "cursor", "page", "font", "variables", "groups", "bands", "comment"},
              QStringLiteral("layout"));
        ReportLayout layout;
        layout.name = root.value("name").toString();
        layout.cursor = root.value("cursor").toString();
        // Without this key PageSetup's own defaults stand.
        if (root.contains("page"))
            layout.page = page(root.value("page").toObject());
        layout.font = font(root.value("font").toObject(), FontSpec(), QStringLiteral("font"));
        // Must be set before the groups and bands are read: element() uses it as the base of each
        // element's font.
        m_font = layout.font;
        for (const QJsonValue &v : root.value("variables").toArray())
            layout.variables.append(variable(v.toObject()));
        // The group's number is taken before it is appended, so the first group is 1, the same
        // count that "group1" in a variable's reset uses.
        for (const QJsonValue &v : root.value("groups").toArray())
            layout.groups.append(group(v.toObject(), int(layout.groups.size()) + 1));
        // A kind may occur once at most; ReportLayout::band() relies on this, as it returns the
        // first match.
        QSet<BandKind> seen;
        for (const QJsonValue &v : root.value("bands").toArray()) {
            ReportBand b = band(v.toObject(), QStringLiteral("bands"));
            if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter)
                fail(QStringLiteral("group bands belong in \"groups\""));
            if (seen.contains(b.kind))
                fail(QStringLiteral("band \"%1\" is given twice").arg(v.toObject().value("type").toString()));
            seen.insert(b.kind);
            layout.bands.append(b);
        }
        // Waits until the groups are read, as variable() cannot know their number. With two
        // groups, "group2" passes while "group0" and "group3" are refused.
        for (const ReportVariable &var : layout.variables) {
            if (var.reset == ResetAt::Group && (var.resetGroup < 1 || var.resetGroup > layout.groups.size()))
                fail(QStringLiteral("variable %1 resets on group %2, which the layout lacks")
                         .arg(var.name)
                         .arg(var.resetGroup));
        }
        return layout;
    }

private:
    // Does not return, so code after a failed check may count on the checked value without an else
    // branch.
    [[noreturn]] void fail(const QString &why) const
    {
        throw XbaseError(kInvalidLayoutError, QStringLiteral("Report file '%1' is invalid: %2.").arg(m_source, why));
    }

    // Refuses keys outside the list, so a misspelt "heigth" is an error instead of a height that
    // silently falls back to 0. Missing keys pass; whoever needs one checks for it. A "comment"
    // key, where listed, is accepted and not read. A new key has to be added to the list as well
    // as to the code that reads it.
    void allow(const QJsonObject &object, std::initializer_list<const char *> keys, const QString &where) const
    {
        QSet<QString> known;
        for (const char *k : keys)
            known.insert(QString::fromLatin1(k));
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                fail(QStringLiteral("unknown key \"%1\" in %2").arg(it.key(), where));
        }
    }

    // Only an absent key takes the fallback. A key that is present must hold a number in range, so
    // null, "10" and -1 are all refused, while 0 and 10000 pass.
    double length(const QJsonObject &o, const char *key, double fallback, const QString &where) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        // No sheet is ten metres long; a far larger number (1e300) would stall the page breaking,
        // whose steps vanish beside it.
        if (!v.isDouble() || !(v.toDouble() >= 0 && v.toDouble() <= kLongestLength))
            fail(QStringLiteral("\"%1\" of %2 must be a number of millimetres from 0 to 10000").arg(key, where));
        return v.toDouble();
    }

    // As with length(), only an absent key gives the fallback: 1, "true" and null are errors, not
    // truth values.
    bool flag(const QJsonObject &o, const char *key, bool fallback, const QString &where) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            fail(QStringLiteral("\"%1\" of %2 must be true or false").arg(key, where));
        return v.toBool();
    }

    // Reads the size first, then the orientation, then the margins, because the last check needs
    // all three. Keys left out keep PageSetup's defaults.
    PageSetup page(const QJsonObject &o) const
    {
        allow(o, {"size", "orientation", "margins"}, QStringLiteral("page"));
        PageSetup p;
        const QJsonValue size = o.value("size");
        if (size.isString()) {
            // Names match in any case, so "a4" is accepted and stored as "A4".
            const QString name = size.toString().toUpper();
            if (name == u"A4")
                p.size = QSizeF(210, 297);
            else if (name == u"A5")
                p.size = QSizeF(148, 210);
            else if (name == u"A3")
                p.size = QSizeF(297, 420);
            else
                fail(QStringLiteral("page size \"%1\" is not A3, A4, A5 or [width, height]").arg(size.toString()));
            p.sizeName = name;
        } else if (size.isArray()) {
            const QJsonArray a = size.toArray();
            // A side of 0 is refused here, unlike a margin, which may be 0.
            const auto fits = [](const QJsonValue &v) {
                return v.isDouble() && v.toDouble() > 0 && v.toDouble() <= kLongestLength;
            };
            if (a.size() != 2 || !fits(a[0]) || !fits(a[1]))
                fail(
                    QStringLiteral("page size must be [width, height] in millimetres, each above 0 and at most 10000"));
            p.size = QSizeF(a[0].toDouble(), a[1].toDouble());
            // A size given in numbers has no name; clearing it keeps a default name from standing
            // beside different measures.
            p.sizeName.clear();
        } else if (!size.isUndefined()) {
            fail(QStringLiteral("page size must be a name or [width, height]"));
        }
        // Absent means portrait. Unlike the size name, this value must be in lower case.
        const QString orientation = o.value("orientation").toString(QStringLiteral("portrait"));
        if (orientation != u"portrait" && orientation != u"landscape")
            fail(QStringLiteral("orientation must be \"portrait\" or \"landscape\""));
        p.landscape = orientation == u"landscape";
        if (o.contains("margins")) {
            // Anything but an array turns into an empty one here and is then refused for not
            // having four items.
            const QJsonArray m = o.value("margins").toArray();
            const auto fits = [](const QJsonValue &v) {
                return v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= kLongestLength;
            };
            if (m.size() != 4 || !fits(m[0]) || !fits(m[1]) || !fits(m[2]) || !fits(m[3]))
                fail(QStringLiteral("margins must be [left, top, right, bottom] in millimetres from 0 to 10000"));
            p.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        }
        // Compared with the page as oriented, so it has to follow the orientation. Equality is
        // refused too: margins of 100 left and 110 right on a page 210 mm wide leave nothing to
        // print on.
        const QSizeF s = p.orientedSize();
        if (p.margins.left() + p.margins.right() >= s.width() || p.margins.top() + p.margins.bottom() >= s.height())
            fail(QStringLiteral("the margins leave no room on the page"));
        return p;
    }

    // The font passed in supplies whatever the object leaves out, so fonts inherit: the layout's
    // font starts from FontSpec's defaults and an element's from the layout's. An element with
    // only "bold" keeps the layout's family and size, and one without a font gets the layout's
    // unchanged.
    FontSpec font(const QJsonObject &o, FontSpec f, const QString &where) const
    {
        allow(o, {"family", "size", "bold", "italic", "underline"}, where);
        f.family = o.value("family").toString(f.family);
        f.size = o.value("size").toDouble(f.size);
        // A font larger than any sheet would only stall the text layout.
        if (!(f.size > 0 && f.size <= kLargestFont))
            fail(QStringLiteral("font size in %1 must be above 0 and at most 1000 points").arg(where));
        f.bold = flag(o, "bold", f.bold, where);
        f.italic = flag(o, "italic", f.italic, where);
        f.underline = flag(o, "underline", f.underline, where);
        return f;
    }

    // Reads one variable and checks all that can be checked without the rest of the layout. The
    // expressions are kept as text and are not parsed here, so a mistake inside one does not show
    // while loading.
    ReportVariable variable(const QJsonObject &o) const
    {
        allow(o, {"name", "value", "initial", "calculate", "reset"}, QStringLiteral("variables"));
        ReportVariable v;
        v.name = o.value("name").toString();
        if (v.name.isEmpty())
            fail(QStringLiteral("a variable has no name"));
        v.value = o.value("value").toString();
        v.initial = o.value("initial").toString();
        // Absent means no calculation, which still needs a value expression.
        const QString calc = o.value("calculate").toString(QStringLiteral("none"));
        static const QHash<QString, Calculation> calcs{{"none", Calculation::None},
                                                       {"sum", Calculation::Sum},
                                                       {"count", Calculation::Count},
                                                       {"min", Calculation::Min},
                                                       {"max", Calculation::Max}};
        // Tested before the lookup, because QHash::value() gives a default value for an unknown
        // key and a typing error would pass as some calculation.
        if (!calcs.contains(calc))
            fail(QStringLiteral("variable %1: calculate \"%2\" is not none, sum, count, min or max").arg(v.name, calc));
        v.calculation = calcs.value(calc);
        // A count is the one calculation that may go without a value expression.
        if (v.calculation != Calculation::Count && v.value.isEmpty())
            fail(QStringLiteral("variable %1 has no value expression").arg(v.name));
        const QString reset = o.value("reset").toString(QStringLiteral("report"));
        if (reset == u"report") {
            v.reset = ResetAt::Report;
        } else if (reset == u"page") {
            v.reset = ResetAt::Page;
        } else if (reset.startsWith(u"group")) {
            bool ok = false;
            // The digits after the five letters of "group" are the number: "group2" gives 2, while
            // "group" and "groupx" fail to convert. Whether such a group exists is checked in
            // read().
            v.resetGroup = reset.mid(5).toInt(&ok);
            if (!ok)
                fail(QStringLiteral("variable %1: reset \"%2\" is not report, page or groupN").arg(v.name, reset));
            v.reset = ResetAt::Group;
        } else {
            fail(QStringLiteral("variable %1: reset \"%2\" is not report, page or groupN").arg(v.name, reset));
        }
        return v;
    }

    // The number serves the error messages only, as in "group 2 header, element 3".
    ReportGroup group(const QJsonObject &o, int number) const
    {
        const QString where = QStringLiteral("group %1").arg(number);
        allow(o, {"expression", "header", "footer", "repeatHeader"}, where);
        ReportGroup g;
        g.expression = o.value("expression").toString();
        if (g.expression.isEmpty())
            fail(QStringLiteral("%1 has no expression").arg(where));
        g.repeatHeader = flag(o, "repeatHeader", false, where);
        // The flag tells an absent header from an empty one: "header": {} still counts as a band,
        // of height 0 and without elements. The footer below works the same way.
        if (o.contains("header")) {
            g.header = bandBody(o.value("header").toObject(), BandKind::GroupHeader, where + QStringLiteral(" header"));
            g.hasHeader = true;
        }
        if (o.contains("footer")) {
            g.footer = bandBody(o.value("footer").toObject(), BandKind::GroupFooter, where + QStringLiteral(" footer"));
            g.hasFooter = true;
        }
        return g;
    }

    // Handles the bands listed under "bands". Group headers and footers are missing from the table
    // because group() reads them and gives bandBody() their kind directly.
    ReportBand band(const QJsonObject &o, const QString &where) const
    {
        static const QHash<QString, BandKind> kinds{{"title", BandKind::Title},
                                                    {"pageHeader", BandKind::PageHeader},
                                                    {"detail", BandKind::Detail},
                                                    {"summary", BandKind::Summary},
                                                    {"pageFooter", BandKind::PageFooter}};
        const QString type = o.value("type").toString();
        if (!kinds.contains(type))
            fail(QStringLiteral("band type \"%1\" in %2 is not title, pageHeader, detail, summary or pageFooter")
                     .arg(type, where));
        // The type doubles as the place named in errors, giving texts such as "detail, element 3".
        return bandBody(o, kinds.value(type), type);
    }

    // Shared by page bands and group bands. The kind comes from the caller; "type" is in the list
    // of keys only because band() passes on the object that holds it.
    ReportBand bandBody(const QJsonObject &o, BandKind kind, const QString &where) const
    {
        allow(o, {"type", "height", "printWhen", "newPage", "elements", "comment"}, where);
        ReportBand b;
        b.kind = kind;
        b.height = length(o, "height", 0, where);
        b.printWhen = o.value("printWhen").toString();
        b.newPage = flag(o, "newPage", false, where);
        // Elements are counted from 1, for the error messages only. Their order in the file is
        // kept.
        int n = 0;
        for (const QJsonValue &v : o.value("elements").toArray())
            b.elements.append(element(v.toObject(), QStringLiteral("%1, element %2").arg(where).arg(++n)));
        return b;
    }

    // Reads every attribute whatever the element's type, so a bad value is refused even where the
    // type has no use for it. The checks that depend on the type stand at the end, once all values
    // are known.
    ReportElement element(const QJsonObject &o, const QString &where) const
    {
        allow(o,
              {"type", "x", "y", "width", "height", "text", "expression", "picture", "file", "printWhen", "font",
               "align", "wrap", "stretch", "keepBlanks", "pen", "comment"},
              where);
        static const QHash<QString, ElementKind> kinds{{"text", ElementKind::Text},
                                                       {"field", ElementKind::Field},
                                                       {"line", ElementKind::Line},
                                                       {"box", ElementKind::Box},
                                                       {"picture", ElementKind::Picture}};
        const QString type = o.value("type").toString();
        // The same guard as for calculations: an unknown type must not reach the lookup and come
        // out as a default kind.
        if (!kinds.contains(type))
            fail(QStringLiteral("%1: type \"%2\" is not text, field, line, box or picture").arg(where, type));
        ReportElement e;
        e.kind = kinds.value(type);
        e.x = length(o, "x", 0, where);
        e.y = length(o, "y", 0, where);
        e.width = length(o, "width", 0, where);
        e.height = length(o, "height", 0, where);
        e.text = o.value("text").toString();
        e.expression = o.value("expression").toString();
        e.picture = o.value("picture").toString();
        e.file = o.value("file").toString();
        e.printWhen = o.value("printWhen").toString();
        // An element without a "font" object passes an empty one and so receives the layout's
        // font.
        e.font = font(o.value("font").toObject(), m_font, where);
        const QString align = o.value("align").toString(QStringLiteral("left"));
        if (align == u"left")
            e.align = TextAlign::Left;
        else if (align == u"center")
            e.align = TextAlign::Center;
        else if (align == u"right")
            e.align = TextAlign::Right;
        else
            fail(QStringLiteral("%1: align \"%2\" is not left, center or right").arg(where, align));
        e.wrap = flag(o, "wrap", false, where);
        e.stretch = flag(o, "stretch", false, where);
        e.keepBlanks = flag(o, "keepBlanks", false, where);
        // The fallback equals the pen width DrawOp starts with.
        e.pen = length(o, "pen", 0.2, where);
        if (e.kind == ElementKind::Field && e.expression.isEmpty())
            fail(QStringLiteral("%1: a field needs an expression").arg(where));
        if (e.kind == ElementKind::Picture && e.file.isEmpty())
            fail(QStringLiteral("%1: a picture needs a file").arg(where));
        // Lines are left out because a vertical one has no width, and pictures may omit theirs as
        // well. Height is not required of any type.
        if ((e.kind == ElementKind::Text || e.kind == ElementKind::Field || e.kind == ElementKind::Box) && e.width <= 0)
            fail(QStringLiteral("%1 has no width").arg(where));
        return e;
    }

    // Used only in error messages; the reader does not open it, so any text that tells where the
    // JSON came from will do.
    QString m_source;
    // The layout's default font, empty of the file's settings until read() has stored it.
    FontSpec m_font;
};

} // namespace

// The pointer leads into the bands list, so it holds only while the layout lives and that list is
// unchanged. A layout may lack any kind, and the caller must then expect null. Group headers and
// footers are not searched; they are kept in their groups.
const ReportBand *ReportLayout::band(BandKind kind) const
{
    for (const ReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

// A new reader for each call, so no default font carries over from one layout to the next.
ReportLayout ReportLayout::fromJson(const QByteArray &json, const QString &source)
{
    return LayoutReader(source).read(json);
}

ReportLayout ReportLayout::load(const QString &path)
{
    QFile file(path);
    // Whatever keeps the file from opening is reported as a missing file.
    if (!file.open(QIODevice::ReadOnly))
        throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1' does not exist.").arg(path));
    // The path serves as the source name, so errors in the content name the file. An empty file
    // fails as invalid JSON.
    return fromJson(file.readAll(), path);
}

} // namespace remit
