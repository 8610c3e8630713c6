#pragma once

#include "platform/xbase/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace remit {

enum class ExprOp {
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Contains,
    And,
    Or,
    Not,
    Neg,
    Plus,
};

// The type a CAST asks for.
struct CastSpec {
    char type = 'C'; // C N Y D T L M I B F, V as C
    int width = -1;  // -1 when not given
    int decimals = -1;
    bool nullable = true;
};

// The syntax tree, as the parser reads the text. Names are kept upper-cased.
struct ExprNode {
    enum class Kind {
        Literal,    // value
        Name,       // name: a field of the selected area or a variable
        MemVar,     // m.name: always a variable
        Qualified,  // qualifier.name or qualifier->name: a field of that alias, or a property of an object
        Member,     // children[0].name: a property of an object
        Call,       // name(children...): a function, a procedure or an array element
        MethodCall, // children[0].name(children[1...])
        Subscript,  // name[children...] (qualifier "M" for m.name[...])
        Unary,      // op children[0]
        Binary,     // children[0] op children[1]
        Cast,       // CAST(children[0] AS cast)
    };

    Kind kind = Kind::Literal;
    int pos = 0;
    ExprOp op = ExprOp::Add;
    QString name;
    QString qualifier;
    bool aliasOnly = false; // written with "->": never an object
    Value literal;
    CastSpec cast;
    std::vector<std::unique_ptr<ExprNode>> children;
};

using ExprNodePtr = std::unique_ptr<ExprNode>;

} // namespace remit
