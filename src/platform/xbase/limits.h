#pragma once

// The limits of the table engine and the evaluator in one place. Most are the old platform's own,
// kept so that tables and stored expressions written for it behave alike here; the rest bound what
// outside input (stored expressions, packages of other installations) can make the program do.

namespace remit::limits {

// Tables.
constexpr int MaxFields = 254;         // fields of one table
constexpr int MaxCharWidth = 254;      // a character field's width
constexpr int MaxNumericWidth = 20;    // a numeric or float field's width
constexpr int MaxRecordLength = 65500; // bytes of one record, the deletion mark included

// Texts: the longest text a function builds, and the largest array subscript.
constexpr int MaxTextLength = 16777184;
constexpr int MaxSubscript = 16777184;

// Index keys: 240 text bytes, the most the old platform's indexes took, plus the type byte every
// part of an encoded key carries; the length byte on disk holds no more.
constexpr int MaxKeyLength = 255;

// Expressions: how deep the syntax may nest and how long a text may be, so that a hostile stored
// text cannot exhaust the stack or the memory; how many compiled texts are kept.
constexpr int MaxExpressionDepth = 200;
constexpr int MaxExpressionTokens = 20000;
constexpr int MaxCompiledTexts = 20000;

} // namespace remit::limits
