/*
 * Sets a splitter's starting bounds, and stores an image's picture before announcing the change
 * with TProp::Picture.
 */
#include "platform/ui/extctrls.h"

TSplitter::TSplitter(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
    SetBounds(0, 0, 3, 3);
}

TImage::TImage(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {}

void TImage::SetPicture(const TBitmap& picture) {
    picture_ = picture;
    Changed(TProp::Picture);
}
