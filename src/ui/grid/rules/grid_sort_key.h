#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/record_source.h"

#include <QList>
#include <QString>

namespace remit {

class SColumn;

// How a column's value sorts: as a number, as a date, or as text (every other type).
enum class KeyKind { Number, Date, Other };
KeyKind keyKindOf(char typeLetter);

// A plain header click writes the key one way, a composite click or a rebuild of the composite
// key another; the two differ in where nulls land.
enum class KeyStyle { Plain, Composite };

// One column's part of a sort key: the expression text, and, when the grid wrote it itself over a
// field, what it computes, so the key can be worked out without the evaluator.
struct SortKeyPiece {
    enum class Form {
        Explicit,         // a key the window gave; only the evaluator knows it
        NumberAsc,        // NumToStr(S, 18, 2)
        NumberDesc,       // Revers(S, 18, 2)
        DateAsc,          // DTOS(NVL(S, {}))
        DateDescNvl,      // Revers(NVL(S, {}))
        DateDesc,         // Revers(S)
        TextAscNvlFirst,  // CAST(NVL(S, '') AS C(30))
        TextAscCastFirst, // NVL(CAST(S AS C(30)), '')
        TextDescNvl,      // Revers(CAST(NVL(S, '') AS C(30)))
        TextDesc,         // Revers(CAST(S AS C(30)))
    };
    QString text;
    Form form = Form::Explicit;
    QString source;  // S
    int leftCut = 0; // LEFT(K, n) around the key when above 0

    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

// The key the grid writes for a column of that kind over the data source S.
SortKeyPiece generatedSortKey(KeyKind kind, const QString &source, bool descending, KeyStyle style);
// The column's key for a direction: its explicit key when the window gave one, else the generated one.
SortKeyPiece columnSortKey(const SColumn &column, KeyKind kind, bool descending, KeyStyle style);
// LEFT(K, n): the key's value cut to its first n characters.
SortKeyPiece leftPiece(const SortKeyPiece &piece, int n);

// A whole sort key: the pieces joined by "+" so rows sort by the first, ties by the second, ...
struct SortKey {
    QList<SortKeyPiece> pieces;
    QString text() const;
    bool isEmpty() const { return pieces.isEmpty(); }
};

// The key function of a tag on `key` over rows of `schema`. A key made only of pieces the grid
// wrote over fields of the schema is computed directly, giving the same bytes the evaluator gives
// for its text, many times faster; any other key goes through the evaluator. Throws what the
// evaluator throws for a key that cannot work.
KeyFunction compileSortKey(const SortKey &key, const Schema &schema, const QString &alias, const EvalContext &base,
                           const char *codec = "windows-1251");

} // namespace remit
