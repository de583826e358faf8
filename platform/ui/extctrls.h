/*
 * Declares two light controls that mostly hold settings: a splitter's minimum size, and an image's
 * bitmap and stretch flag.
 */
#pragma once
// Splitters and images.
#include "platform/ui/control.h"

class TSplitter : public TControl {
public:
    TSplitter(TComponent* owner, std::string name);
    int MinSize() const { return minSize_; }
    void SetMinSize(int size) { minSize_ = size; }

private:
    int minSize_ = 30;
};

class TImage : public TControl {
public:
    TImage(TComponent* owner, std::string name);
    TBitmap& Picture() { return picture_; }
    const TBitmap& Picture() const { return picture_; }
    // Announces the change through Changed, while SetStretch only stores its flag.
    void SetPicture(const TBitmap& picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch) { stretch_ = stretch; }

private:
    TBitmap picture_;
    bool stretch_ = false;
};
