// The name check of archive entries, for both slashes since an archive made
// on Windows separates with backslashes.
#include "archive_names.h"

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool leavesFolder(const QByteArray& n)
{
    if (n.isEmpty() || n.contains('\0') || isSeparator(n[0]) || (n.size() >= 2 && n[1] == ':'))
        return true;
    int start = 0;
    for (int i = 0; i <= n.size(); ++i) {
        if (i == n.size() || isSeparator(n[i])) {
            if (i - start == 2 && n[start] == '.' && n[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}
