#pragma once
// A failure of the database (connection, constraint, SQL) or of a value read from it, with
// the database's own message or one naming the column.
#include "platform/data/exceptions.h"

namespace atesql {

class ESqlError : public EDatabaseError {
    using EDatabaseError::EDatabaseError;
};

} // namespace atesql
