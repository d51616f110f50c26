#include "kavo_native/runtime/runtime_bindings.hpp"

#include "kavo_native/ffi/native_library.hpp"
#include "kavo_native/runtime/ffi_state_machine.hpp"
#include "kavo_native/runtime/view_model_bindings.hpp"

namespace kavo::native {

RuntimeBindings::RuntimeBindings(SymbolSource& s)
    : source(s),
      loadKavoFile(s, "loadKavoFile"),
      deleteKavoFile(s, "deleteKavoFile"),
      fileArtboardNamed(s, "kavoFileArtboardNamed"),
      fileArtboardByIndex(s, "kavoFileArtboardByIndex"),
      fileArtboardDefault(s, "kavoFileArtboardDefault"),
      fileReplaceArtboard(s, "kavoFileReplaceArtboard"),
      fileSetScriptingVM(s, "kavoFileSetScriptingVM"),
      fileAssetCoreType(s, "kavoFileAssetCoreType"),
      fileAssetName(s, "kavoFileAssetName"),
      fileAssetSetRenderImage(s, "kavoFileAssetSetRenderImage"),
      fileAssetSetFont(s, "kavoFileAssetSetFont"),
      deleteFileAsset(s, "deleteFileAsset"),
      initInterpolatorCallbacks(s, "initInterpolatorCallbacks"),
      advanceFrameId(s, "kavoAdvanceFrameId"),
      deleteArtboardInstance(s, "deleteArtboardInstance"),
      artboardAdvance(s, "kavoArtboardAdvance"),
      artboardUpdatePass(s, "kavoArtboardUpdatePass"),
      artboardHasComponentDirt(s, "kavoArtboardHasComponentDirt"),
      artboardDraw(s, "artboardDraw"),
      artboardDrawInternal(s, "artboardDrawInternal"),
      artboardBounds(s, "artboardBounds"),
      artboardWorldBounds(s, "artboardWorldBounds"),
      artboardLayoutBounds(s, "artboardLayoutBounds"),
      artboardSelfTransform(s, "artboardSelfTransform"),
      artboardName(s, "artboardName"),
      artboardGetInnerPointer(s, "artboardGetInnerPointer"),
      artboardGetFrameOrigin(s, "artboardGetFrameOrigin"),
      artboardSetFrameOrigin(s, "artboardSetFrameOrigin"),
      artboardGetWidth(s, "kavoArtboardGetWidth"),
      artboardSetWidth(s, "kavoArtboardSetWidth"),
      artboardSetHeight(s, "kavoArtboardSetHeight"),
      artboardGetOriginalWidth(s, "kavoArtboardGetOriginalWidth"),
      artboardGetOriginalHeight(s, "kavoArtboardGetOriginalHeight"),
      artboardAnimationNamed(s, "artboardAnimationNamed"),
      artboardAnimationCount(s, "artboardAnimationCount"),
      artboardAnimationAt(s, "artboardAnimationAt"),
      animationInstanceDelete(s, "animationInstanceDelete"),
      animationInstanceName(s, "animationInstanceName"),
      animationInstanceGetTime(s, "animationInstanceGetTime"),
      animationInstanceSetTime(s, "animationInstanceSetTime"),
      animationInstanceGetDuration(s, "animationInstanceGetDuration"),
      animationInstanceGetLocalSeconds(s, "animationInstanceGetLocalSeconds"),
      animationInstanceAdvance(s, "animationInstanceAdvance"),
      animationInstanceApply(s, "animationInstanceApply"),
      animationInstanceAdvanceAndApply(s, "animationInstanceAdvanceAndApply"),
      artboardStateMachineDefault(s, "kavoArtboardStateMachineDefault"),
      artboardStateMachineNamed(s, "kavoArtboardStateMachineNamed"),
      artboardStateMachineCount(s, "artboardStateMachineCount"),
      artboardStateMachineAt(s, "kavoArtboardStateMachineAt"),
      freeString(s, "freeString"),
      stateMachines(std::make_unique<StateMachineBindings>(s)),
      viewModels(std::make_unique<ViewModelBindings>(s)) {}

RuntimeBindings::~RuntimeBindings() = default;

RuntimeBindings& RuntimeBindings::instance() {
    static RuntimeBindings bindings(DynamicLibraryHelper::open());
    return bindings;
}

}  // namespace kavo::native
