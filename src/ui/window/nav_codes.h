#pragma once

namespace remit {

// What the navigation methods of a list window report.
enum NavCode {
    FILE_OK = 1,     // moved
    FILE_BOF = 2,    // at or to the first record
    FILE_EOF = 3,    // at or to the last record, or nothing to show
    FILE_CANCEL = 4, // not moved
};

} // namespace remit
