#pragma once

#include <QStringView>

namespace remit {

// LIKE()'s pattern: "*" any run of characters, "?" any one character; everything else stands for
// itself. `at(text, i)` gives the text's character i as it is to be compared, so a caller can fold
// case without copying the text for every row.
template<typename At> bool likePatternMatch(QStringView pattern, QStringView text, At at)
{
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == at(text, t))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

inline bool likeMatch(QStringView pattern, QStringView text)
{
    return likePatternMatch(pattern, text, [](QStringView s, qsizetype i) { return s[i]; });
}

} // namespace remit
