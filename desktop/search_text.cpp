/*
 * Folds both texts the same way before looking for one inside the other.
 */
#include "desktop/search_text.h"

QString FoldForSearch(const QString& text) {
    // "é" becomes "e" plus a combining mark, and the loop drops the mark.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing &&
            c.category() != QChar::Mark_SpacingCombining && c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    return folded.toCaseFolded();
}

bool MatchesSearch(const QString& text, const QString& wanted) {
    const QString needle = FoldForSearch(wanted.trimmed());
    // The empty check is needed because contains() is true for an empty needle.
    return !needle.isEmpty() && FoldForSearch(text).contains(needle);
}
