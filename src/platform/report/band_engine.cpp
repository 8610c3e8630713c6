#include "platform/report/band_engine.h"

#include "platform/report/band_maker.h"
#include "platform/report/report_variables.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace remit {

namespace {

class Run {
public:
    Run(const ReportLayout &layout, EvalContext &context, const QString &programDir, int pageTotal)
        : m_layout(layout), m_ctx(context), m_maker(context, programDir),
          m_variables(layout.variables, context, m_maker), m_pageTotal(pageTotal)
    {
        m_doc.page = layout.page;
        const QSizeF size = layout.page.orientedSize();
        m_top = layout.page.margins.top();
        m_left = layout.page.margins.left();
        m_bottom = size.height() - layout.page.margins.bottom();
        if (const ReportBand *footer = layout.band(BandKind::PageFooter))
            m_footerHeight = footer->height;
        if (m_bottom - m_top - m_footerHeight <= 0)
            throw XbaseError(
                kInvalidLayoutError,
                QStringLiteral("Report file '%1' is invalid: the page footer leaves no room.").arg(layout.name));
    }

    ReportDocument run()
    {
        // Our own variables die with this run: the caller's context must not keep pointing at them.
        const auto restoreVars = qScopeGuard([this, callerVars = m_ctx.vars] { m_ctx.vars = callerVars; });
        if (!m_ctx.vars)
            m_ctx.vars = &m_ownVars;
        PrivateFrame frame(*m_ctx.vars);
        frame.set(QStringLiteral("_pageno"), Value(0));
        frame.set(QStringLiteral("_pagetotal"), Value(m_pageTotal));
        for (const ReportVariable &v : m_layout.variables)
            frame.declare(v.name);

        WorkArea *area = findArea();
        std::optional<SelectGuard> guard;
        WorkArea::State saved;
        WorkArea *savedCtxArea = m_ctx.area;
        if (area) {
            if (m_ctx.session) {
                guard.emplace(*m_ctx.session);
                m_ctx.session->select(area->number());
            }
            m_ctx.area = area;
            saved = area->saveState();
        }
        try {
            walk(area);
        } catch (...) {
            if (area)
                area->restoreState(saved);
            m_ctx.area = savedCtxArea;
            throw;
        }
        if (area)
            area->restoreState(saved);
        m_ctx.area = savedCtxArea;
        return m_doc;
    }

private:
    WorkArea *findArea()
    {
        if (!m_layout.cursor.isEmpty()) {
            if (m_ctx.session)
                return &m_ctx.session->area(m_layout.cursor); // throws AliasNotFound
            throw XbaseError(XbaseError::AliasNotFound,
                             QStringLiteral("Alias '%1' is not found.").arg(m_layout.cursor.toUpper()));
        }
        return m_ctx.currentArea();
    }

    void walk(WorkArea *area)
    {
        m_variables.reset(ResetAt::Report, 0);
        startPage(true);
        if (const ReportBand *title = m_layout.band(BandKind::Title))
            place(*title);
        if (const ReportBand *header = m_layout.band(BandKind::PageHeader))
            place(*header);
        m_headerDone = true;
        m_bodyTop = m_y;
        m_fresh = !m_layout.band(BandKind::Title);

        const int groups = int(m_layout.groups.size());
        QList<Value> previous;
        if (area) {
            area->goTop();
            while (!area->eof()) {
                const QList<Value> keys = groupKeys();
                int from = previous.isEmpty() ? 0 : firstDifference(previous, keys);
                m_active = std::min(m_active, from);
                keepHeadersWithRow(from);
                for (int g = from; g < groups; ++g) {
                    m_variables.reset(ResetAt::Group, g + 1);
                    m_active = g;
                    if (m_layout.groups[g].hasHeader)
                        place(m_layout.groups[g].header);
                    m_active = g + 1;
                }
                const ReportBand *detail = m_layout.band(BandKind::Detail);
                if (detail)
                    breakBefore(*detail);
                m_variables.update(); // after the break, so the row counts on the page it prints on
                if (detail)
                    place(*detail);
                previous = keys;

                const qint64 here = area->recno();
                area->skip(1);
                int closing = groups;
                if (area->eof())
                    closing = 0;
                else if (groups > 0)
                    closing = firstDifference(previous, groupKeys());
                if (closing < groups) {
                    // Footers show the last row of their group.
                    area->go(here);
                    for (int g = groups - 1; g >= closing; --g) {
                        m_active = g;
                        if (m_layout.groups[g].hasFooter)
                            place(m_layout.groups[g].footer);
                    }
                    area->skip(1); // on to the next row, or back to EOF, in the same order
                }
            }
        }
        m_active = 0;
        if (const ReportBand *summary = m_layout.band(BandKind::Summary)) {
            if (summary->newPage) {
                finishPage();
                startPage(false);
            }
            place(*summary);
        }
        finishPage();
    }

    // Group headers never stand alone at the foot of a page: when they and the first row do not
    // fit on what is left of it, they start the next page.
    void keepHeadersWithRow(int from)
    {
        const int groups = int(m_layout.groups.size());
        if (from >= groups || m_fresh)
            return;
        double needed = 0;
        for (int g = from; g < groups; ++g) {
            const ReportGroup &group = m_layout.groups[g];
            if (group.hasHeader && m_maker.condition(group.header.printWhen))
                needed += m_maker.make(group.header).height;
        }
        if (const ReportBand *detail = m_layout.band(BandKind::Detail))
            needed += detail->height;
        if (m_y + needed > m_bottom - m_footerHeight + 1e-6) {
            finishPage();
            startPage(false);
        }
    }

    // Starts a new page when the band, as it would print now, does not fit on what is left.
    void breakBefore(const ReportBand &band)
    {
        if (m_fresh || !m_maker.condition(band.printWhen))
            return;
        if (m_y + m_maker.make(band).height > m_bottom - m_footerHeight + 1e-6) {
            finishPage();
            startPage(false);
        }
    }

    QList<Value> groupKeys()
    {
        QList<Value> keys;
        for (const ReportGroup &g : m_layout.groups)
            keys << m_maker.evaluate(g.expression);
        return keys;
    }

    static int firstDifference(const QList<Value> &a, const QList<Value> &b)
    {
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return i;
        }
        return int(a.size());
    }

    void startPage(bool first)
    {
        m_doc.pages.append(ReportPage());
        ++m_pageNo;
        m_ctx.vars->assign(QStringLiteral("_pageno"), Value(m_pageNo));
        m_y = m_top;
        m_fresh = true;
        if (first)
            return;
        m_variables.reset(ResetAt::Page, 0);
        m_inPageTop = true;
        if (const ReportBand *header = m_layout.band(BandKind::PageHeader))
            place(*header);
        for (int g = 0; g < m_active; ++g) {
            if (m_layout.groups[g].repeatHeader && m_layout.groups[g].hasHeader)
                place(m_layout.groups[g].header);
        }
        m_inPageTop = false;
        m_bodyTop = m_y;
        m_fresh = true;
    }

    void finishPage()
    {
        if (const ReportBand *footer = m_layout.band(BandKind::PageFooter)) {
            m_y = m_bottom - m_footerHeight;
            if (m_maker.condition(footer->printWhen)) {
                MadeBand made = m_maker.make(*footer);
                put(made, 0, made.height);
            }
        }
    }

    void place(const ReportBand &band)
    {
        if (!m_maker.condition(band.printWhen))
            return;
        if (band.newPage && !m_fresh && m_headerDone) {
            finishPage();
            startPage(false);
        }
        MadeBand made = m_maker.make(band);
        const double limit = m_bottom - m_footerHeight;
        // A band that fits on an empty page goes there whole; a taller one starts where it is.
        const bool fitsEmptyPage = made.height <= limit - m_bodyTop + 1e-6;
        if (m_y + made.height > limit + 1e-6 && !m_fresh && fitsEmptyPage) {
            finishPage();
            startPage(false);
        }
        double from = 0;
        while (m_y + (made.height - from) > limit + 1e-6) {
            // Taller than what is left of an empty page: cut between two of its lines.
            const double room = limit - m_y;
            double cut = from + room;
            double best = -1;
            for (double c : made.cuts) {
                if (c > from + 1e-6 && c <= from + room + 1e-6)
                    best = std::max(best, c);
            }
            if (best > 0)
                cut = best;
            if (room <= 0.5 || m_inPageTop) { // what tops every page must leave room for the rows
                throw XbaseError(
                    kInvalidLayoutError,
                    QStringLiteral("Report file '%1' is invalid: the page header leaves no room.").arg(m_layout.name));
            }
            put(made, from, cut);
            finishPage();
            startPage(false);
            from = cut;
        }
        put(made, from, made.height);
        m_fresh = false;
    }

    // Puts the slice [from, to) of a made band at the current height.
    void put(const MadeBand &made, double from, double to)
    {
        ReportPage &page = m_doc.pages.last();
        for (DrawOp op : made.ops) {
            QRectF r = op.rect;
            if (op.kind == DrawOp::Kind::Text || op.kind == DrawOp::Kind::Picture) {
                if (r.top() < from - 1e-6 || r.top() >= to - 1e-6)
                    continue;
            } else {
                // A rule exactly on a cut belongs to the slice below it, except at the band's end.
                const double top = r.top(), bottom = r.bottom();
                if (bottom < from - 1e-6 || (top >= to - 1e-6 && to < made.height - 1e-6))
                    continue;
                r.setTop(std::max(top, from));
                r.setBottom(std::min(bottom, to));
            }
            r.translate(m_left, m_y - from);
            op.rect = r;
            page.ops.append(op);
        }
        m_y += to - from;
    }

    const ReportLayout &m_layout;
    EvalContext &m_ctx;
    BandMaker m_maker;
    ReportVariables m_variables;
    int m_pageTotal;
    Vars m_ownVars;
    ReportDocument m_doc;
    double m_top = 0, m_left = 0, m_bottom = 0, m_footerHeight = 0;
    double m_y = 0;
    double m_bodyTop = 0; // where the rows begin on a page, under its page header
    int m_pageNo = 0;
    int m_active = 0;    // groups whose header stands for the rows now printed
    bool m_fresh = true; // nothing but the page header on the page yet
    bool m_headerDone = false;
    bool m_inPageTop = false; // placing the page header (and repeated group headers) of a new page
};

} // namespace

ReportDocument runLayout(const ReportLayout &layout, EvalContext &context, const QString &programDir, int pageTotal)
{
    return Run(layout, context, programDir, pageTotal).run();
}

} // namespace remit
