#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::native {
class Font;
}

namespace kavo::model {

// Where a script virtual machine takes the assets its scripts ask for by name.
class ScriptAssetSink {
public:
    virtual ~ScriptAssetSink() = default;
    virtual void pushBlob(std::string_view name, std::span<const uint8_t> bytes) = 0;
    // Answers what the machine answers for the pushed font.
    virtual int pushFont(native::Font& font) = 0;
};

// An asset whose bytes scripts can read by name: a blob gives its bytes, a
// text blob the UTF-8 source of its code file. Empty means nothing to give.
class ScriptBlobSource {
public:
    virtual ~ScriptBlobSource() = default;
    virtual std::string scriptAssetName() const = 0;
    virtual std::vector<uint8_t> scriptBytes() const = 0;
};

// A font asset scripts can use by name once its font is loaded.
class ScriptFontSource {
public:
    virtual ~ScriptFontSource() = default;
    virtual std::string scriptAssetName() const = 0;
    // Null until the font is loaded.
    virtual native::Font* loadedFont() const = 0;
};

}  // namespace kavo::model
