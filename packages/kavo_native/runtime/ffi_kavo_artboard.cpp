#include "kavo_native/runtime/ffi_kavo_artboard.hpp"

#include <algorithm>

#include "kavo_native/ffi/native_memory.hpp"
#include "kavo_native/render/ffi_kavo_renderer.hpp"
#include "kavo_native/runtime/ffi_state_machine.hpp"
#include "kavo_native/runtime/runtime_bindings.hpp"

namespace kavo::native {

FFIAnimation::~FFIAnimation() {
    releaseFromDestructor([&] { dispose(); });
}

std::string FFIAnimation::name() const {
    return safeString(bindings_.animationInstanceName(handle_), bindings_.freeString.resolve());
}

double FFIAnimation::time() const {
    return bindings_.animationInstanceGetTime(handle_);
}

void FFIAnimation::setTime(double seconds) {
    bindings_.animationInstanceSetTime(handle_, static_cast<float>(seconds));
}

double FFIAnimation::duration() const {
    return bindings_.animationInstanceGetDuration(handle_);
}

double FFIAnimation::globalToLocalTime(double seconds) const {
    return bindings_.animationInstanceGetLocalSeconds(handle_, static_cast<float>(seconds));
}

bool FFIAnimation::advance(double elapsedSeconds) {
    return bindings_.animationInstanceAdvance(handle_, static_cast<float>(elapsedSeconds));
}

void FFIAnimation::apply(double mix) {
    bindings_.animationInstanceApply(handle_, static_cast<float>(mix));
}

bool FFIAnimation::advanceAndApply(double elapsedSeconds) {
    return bindings_.animationInstanceAdvanceAndApply(handle_, static_cast<float>(elapsedSeconds));
}

void FFIAnimation::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.animationInstanceDelete(handle);
}

FFIKavoArtboard::~FFIKavoArtboard() {
    releaseFromDestructor([&] { dispose(); });
}

void FFIKavoArtboard::dispose() {
    if (handle_ == nullptr) return;
    NativeHandle handle = handle_;
    handle_ = nullptr;
    bindings_.deleteArtboardInstance(handle);
}

std::string FFIKavoArtboard::name() const {
    return safeString(bindings_.artboardName(handle_), bindings_.freeString.resolve());
}

uint64_t FFIKavoArtboard::artboardUniqueId() const {
    return reinterpret_cast<uintptr_t>(bindings_.artboardGetInnerPointer(handle_));
}

bool FFIKavoArtboard::advance(double seconds, int flags) {
    return bindings_.artboardAdvance(handle_, static_cast<float>(seconds), flags);
}

bool FFIKavoArtboard::updatePass() {
    return bindings_.artboardUpdatePass(handle_);
}

bool FFIKavoArtboard::hasComponentDirt() const {
    return bindings_.artboardHasComponentDirt(handle_);
}

void FFIKavoArtboard::draw(FFIKavoRenderer& renderer) {
    bindings_.artboardDraw(handle_, renderer.nativeRenderer());
}

void FFIKavoArtboard::drawInternal(FFIKavoRenderer& renderer) {
    bindings_.artboardDrawInternal(handle_, renderer.nativeRenderer());
}

AABB FFIKavoArtboard::queryBox(const NativeFunction<void(NativeHandle, float*)>& query) const {
    float* out = floatQueryBuffer();
    std::fill_n(out, 4, 0.0f);
    query(handle_, out);
    return AABB(out[0], out[1], out[2], out[3]);
}

AABB FFIKavoArtboard::bounds() const {
    return queryBox(bindings_.artboardBounds);
}

AABB FFIKavoArtboard::worldBounds() const {
    return queryBox(bindings_.artboardWorldBounds);
}

AABB FFIKavoArtboard::layoutBounds() const {
    return queryBox(bindings_.artboardLayoutBounds);
}

std::optional<Mat2D> FFIKavoArtboard::selfTransform() const {
    if (!bindings_.artboardSelfTransform.available()) return std::nullopt;
    float* out = floatQueryBuffer();
    bindings_.artboardSelfTransform(handle_, out);
    return Mat2D(out[0], out[1], out[2], out[3], out[4], out[5]);
}

double FFIKavoArtboard::widthBounds() const {
    const AABB box = bounds();
    return box.maxX() - box.minX();
}

double FFIKavoArtboard::heightBounds() const {
    const AABB box = bounds();
    return box.maxY() - box.minY();
}

double FFIKavoArtboard::width() const {
    return bindings_.artboardGetWidth(handle_);
}

void FFIKavoArtboard::setWidth(double value) {
    bindings_.artboardSetWidth(handle_, static_cast<float>(value));
}

void FFIKavoArtboard::setHeight(double value) {
    bindings_.artboardSetHeight(handle_, static_cast<float>(value));
}

double FFIKavoArtboard::originalWidth() const {
    return bindings_.artboardGetOriginalWidth(handle_);
}

double FFIKavoArtboard::originalHeight() const {
    return bindings_.artboardGetOriginalHeight(handle_);
}

void FFIKavoArtboard::resetArtboardSize() {
    setWidth(originalWidth());
    setHeight(originalHeight());
}

bool FFIKavoArtboard::frameOrigin() const {
    return bindings_.artboardGetFrameOrigin(handle_);
}

void FFIKavoArtboard::setFrameOrigin(bool value) {
    bindings_.artboardSetFrameOrigin(handle_, value);
}

std::unique_ptr<FFIAnimation> FFIKavoArtboard::animationNamed(const std::string& name) {
    const std::string copy = name;
    NativeHandle handle = bindings_.artboardAnimationNamed(handle_, copy.c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIAnimation>(bindings_, handle);
}

uint64_t FFIKavoArtboard::animationCount() const {
    return bindings_.artboardAnimationCount(handle_);
}

std::unique_ptr<FFIAnimation> FFIKavoArtboard::animationAt(uint64_t index) {
    if (index >= animationCount()) return nullptr;
    NativeHandle handle = bindings_.artboardAnimationAt(handle_, index);
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIAnimation>(bindings_, handle);
}

std::unique_ptr<FFIStateMachine> FFIKavoArtboard::wrapStateMachine(NativeHandle handle) {
    if (handle == nullptr) return nullptr;
    return std::make_unique<FFIStateMachine>(*bindings_.stateMachines, handle);
}

std::unique_ptr<FFIStateMachine> FFIKavoArtboard::defaultStateMachine() {
    return wrapStateMachine(bindings_.artboardStateMachineDefault(handle_));
}

std::unique_ptr<FFIStateMachine> FFIKavoArtboard::stateMachine(const std::string& name) {
    const std::string copy = name;
    return wrapStateMachine(bindings_.artboardStateMachineNamed(handle_, copy.c_str()));
}

uint64_t FFIKavoArtboard::stateMachineCount() const {
    return bindings_.artboardStateMachineCount(handle_);
}

}  // namespace kavo::native
