#pragma once
// The busy animation around server calls. Calls nest; the depth must be back at zero after
// every action, errors included, which tests check.
class TForm;

// kind: 1 (short operation) or 6 (loading).
void ActiveShowAvi(TForm* form, int kind);
void DeactiveShowAvi(); // at depth zero it does nothing
int ShowAviDepth();
