#pragma once

// Keys a node's x in a timeline of a benchmark's document: linear keyframes
// at frames 0 and 60 with the values `from` and `to`.
#include <memory>

#include "kavo_core/animation/key_frame_kinds.hpp"
#include "kavo_core/animation/keyed_object.hpp"
#include "kavo_core/animation/keyed_property.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/document/kavo_file.hpp"

namespace kavo::bench {

inline void keyNodeX(model::KavoFile& file, const model::LinearAnimation& animation,
                     const model::Node& node, double from, double to) {
    auto keyed = std::make_shared<model::KeyedObject>();
    keyed->setObjectId(node.id());
    keyed->setAnimationId(animation.id());
    file.addObject(keyed);
    auto property = std::make_shared<model::KeyedProperty>();
    property->setKeyedObjectId(keyed->id());
    property->setPropertyKey(13);  // x
    file.addObject(property);
    for (int frame : {0, 60}) {
        auto keyframe = std::make_shared<model::KeyFrameDouble>();
        keyframe->setKeyedPropertyId(property->id());
        keyframe->setFrame(frame);
        keyframe->setValue(frame == 0 ? from : to);
        keyframe->setInterpolation(model::KeyFrameInterpolation::linear);
        file.addObject(keyframe);
    }
}

}  // namespace kavo::bench
