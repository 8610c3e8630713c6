#pragma once

#include <QString>

#include <vector>

namespace remit {

// One token of an expression or of a pasted command.
struct ExprToken {
    enum class Kind {
        End,
        Number, // number, decimals
        String, // text (quotes removed)
        Date,   // text between the braces, unparsed
        Ident,  // text as written
        True,
        False,
        Null,
        And,
        Or,
        Not,
        Dot,
        Arrow, // ->
        LParen,
        RParen,
        LBracket, // a subscript; a bracket that opens a text is a String
        RBracket,
        Comma,
        Plus,
        Minus,
        Star,
        Slash,
        Percent,
        Power, // ^ or **
        Eq,    // =
        EqEq,  // ==
        Ne,    // <> != #
        Lt,
        Gt,
        Le,
        Ge,
        Dollar,
    };

    Kind kind = Kind::End;
    int pos = 0; // offset of the first character in the text
    QString text;
    double number = 0;
    int decimals = 0;
    bool currency = false; // a number written $12.50

    bool isIdent(const char *word) const;
};

// Splits the text into tokens; throws ExprSyntaxError at the first character it cannot read.
std::vector<ExprToken> tokenizeExpression(const QString &text);

} // namespace remit
