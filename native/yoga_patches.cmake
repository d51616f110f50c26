# Our changes to Yoga 1.9.3, applied to the copy of its sources that the
# build compiles. Each replaces text that must be found exactly once.
function(kavo_yoga_replace text_var file old new)
  string(FIND "${${text_var}}" "${old}" at)
  string(FIND "${${text_var}}" "${old}" last REVERSE)
  if(at EQUAL -1 OR NOT at EQUAL last)
    message(FATAL_ERROR "Yoga patch: text not found once in ${file}:\n${old}")
  endif()
  string(REPLACE "${old}" "${new}" patched "${${text_var}}")
  set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

function(kavo_yoga_patch file text_var)
  set(text "${${text_var}}")
  if(file STREQUAL "Utils.h")
    # A percent margin against an unknown width counts as 0: Yoga makes it NaN,
    # adds it to a definite size and then aborts on the NaN.
    kavo_yoga_replace(text ${file}
      [=[  return value.unit == YGUnitAuto ? 0 : YGResolveValue(value, parentSize);]=]
      [=[  const float resolved = value.unit == YGUnitAuto ? 0 : YGResolveValue(value, parentSize);
  return YGFloatIsUndefined(resolved) ? 0 : resolved;]=])
  elseif(file STREQUAL "YGNode.h")
    # Gaps between the items of a line and between lines: points, or percents
    # of the content box along the axis (0 while that is unknown).
    kavo_yoga_replace(text ${file}
      [=[  bool isDirty_;
]=]
      [=[  bool isDirty_;

 public:
  float kavoGap[2] = {0, 0};  // column gap, row gap
  bool kavoGapPercent[2] = {false, false};

 private:
]=])
  elseif(file STREQUAL "Yoga.cpp")
    kavo_yoga_replace(text ${file}
      [=[// This function calculates YGCollectFlexItemsRowMeasurement
]=]
      [=[static float KavoGap(const YGNodeRef node, const YGFlexDirection axis, const float innerSize) {
  const int i = YGFlexDirectionIsRow(axis) ? 0 : 1;
  if (!node->kavoGapPercent[i]) return node->kavoGap[i];
  return YGFloatIsUndefined(innerSize) ? 0 : node->kavoGap[i] * innerSize / 100;
}

// This function calculates YGCollectFlexItemsRowMeasurement
]=])
    # A line takes a gap before every item but its first.
    kavo_yoga_replace(text ${file}
      [=[    if (sizeConsumedOnCurrentLineIncludingMinConstraint +
                flexBasisWithMinAndMaxConstraints + childMarginMainAxis >
            availableInnerMainDim &&
        isNodeFlexWrap && flexAlgoRowMeasurement.itemsOnLine > 0) {
      break;
    }

    sizeConsumedOnCurrentLineIncludingMinConstraint +=
        flexBasisWithMinAndMaxConstraints + childMarginMainAxis;
    flexAlgoRowMeasurement.sizeConsumedOnCurrentLine +=
        flexBasisWithMinAndMaxConstraints + childMarginMainAxis;]=]
      [=[    const float kavoGapBefore = flexAlgoRowMeasurement.itemsOnLine > 0
        ? KavoGap(node, mainAxis, availableInnerMainDim)
        : 0;
    if (sizeConsumedOnCurrentLineIncludingMinConstraint + kavoGapBefore +
                flexBasisWithMinAndMaxConstraints + childMarginMainAxis >
            availableInnerMainDim &&
        isNodeFlexWrap && flexAlgoRowMeasurement.itemsOnLine > 0) {
      break;
    }

    sizeConsumedOnCurrentLineIncludingMinConstraint += kavoGapBefore +
        flexBasisWithMinAndMaxConstraints + childMarginMainAxis;
    flexAlgoRowMeasurement.sizeConsumedOnCurrentLine += kavoGapBefore +
        flexBasisWithMinAndMaxConstraints + childMarginMainAxis;]=])
    kavo_yoga_replace(text ${file}
      [=[  collectedFlexItemsValues.crossDim = 0;
]=]
      [=[  collectedFlexItemsValues.crossDim = 0;
  const float kavoMainGap = KavoGap(node, mainAxis, availableInnerMainDim);
  uint32_t kavoPlaced = 0;
]=])
    kavo_yoga_replace(text ${file}
      [=[      if (childStyle.positionType == YGPositionTypeRelative) {
]=]
      [=[      if (childStyle.positionType == YGPositionTypeRelative) {
        if (kavoPlaced++ > 0) {
          collectedFlexItemsValues.mainDim += kavoMainGap;
        }
]=])
    # Lines are a gap apart.
    kavo_yoga_replace(text ${file}
      [=[    endOfLineIndex = collectedFlexItemsValues.endOfLineIndex;
]=]
      [=[    endOfLineIndex = collectedFlexItemsValues.endOfLineIndex;
    if (lineCount > 0) {
      totalLineCrossDim += KavoGap(node, crossAxis, availableInnerCrossDim);
    }
]=])
    kavo_yoga_replace(text ${file}
      [=[      currentLead += lineHeight;
]=]
      [=[      currentLead += lineHeight;
      if (i + 1 < lineCount) {
        currentLead += KavoGap(node, crossAxis, availableInnerCrossDim);
      }
]=])
  endif()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()
