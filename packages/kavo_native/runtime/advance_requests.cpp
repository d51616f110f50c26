#include "kavo_native/runtime/advance_requests.hpp"

#include "fractional/fractionally_indexed_list.hpp"

namespace kavo::native {

void throwListenerSetChanged() {
    throw fractional::ConcurrentModificationError();
}

}  // namespace kavo::native
