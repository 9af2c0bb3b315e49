// The registry of active services, which tests fill with their own.
#include "seams.h"

namespace forms::detail {

Services& services() {
    static Services s{&systemClock(), nullptr};
    return s;
}

}  // namespace forms::detail
