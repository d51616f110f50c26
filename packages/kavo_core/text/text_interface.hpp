#pragma once

namespace kavo::model {

// What a text style needs of the object that draws with it.
class TextInterface {
public:
    virtual void markShapeDirty(bool sendToLayout = true) = 0;
    virtual void markPaintDirty() = 0;
    virtual void makeSpacingDirty() = 0;

protected:
    ~TextInterface() = default;
};

}  // namespace kavo::model
