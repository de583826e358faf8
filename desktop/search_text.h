#pragma once
// How the search lists compare what the person types with what they show: case and accents
// aside, anywhere in the text ("serra" finds "Serra Linhas Aéreas", "aereas" too).
#include <QString>

// The text without accents (every combining mark of its decomposed form dropped), case-folded.
QString FoldForSearch(const QString& text);
// True when `wanted`, folded, occurs in `text`, folded; an empty `wanted` matches nothing.
bool MatchesSearch(const QString& text, const QString& wanted);
