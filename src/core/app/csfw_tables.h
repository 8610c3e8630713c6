#pragma once

#include <QString>

namespace remit {

class DataSession;
class Prompter;

// The grid-layout table DATA\GRDSTYLE.DBF at construction of the application object: DATA is made
// when missing; an existing table is packed, and one that cannot be opened is deleted and made
// anew empty, with its tags IND and NAME; then it stays open shared under the alias GRDSTYLE in the
// main data session, where every grid finds it. False, after a box, when the table could neither
// be opened nor deleted: grids then neither load nor save layouts.
bool OpenAllTables(DataSession &mainSession, const QString &programDir, Prompter &prompter);

} // namespace remit
