#pragma once
// The key of one flight segment, carried by each entry of the header's segment list, and the
// two values a forecast insert keeps from the row that was current when it began.
#include <string>

#include "module/package_export.h"
#include "platform/data/datetime.h"

class ATE_PACKAGE_API TVOOTRECHO {
public:
    std::string CDFILIAL;
    std::string CDCIA;
    std::string NRVOO;
    std::string CDTRECHO;
    std::string IDBREAKGERA;    // "2": menu breakdown generated
    std::string IDSITABASPV;    // flight situation, "1" to "4"
    std::string HRPREVDECPV;    // planned take-off, "HHMM"
    TDateTime DTHRPLAVOOPV = 0; // the header's plan date when the list was filled
};

struct TVALORANT {
    std::string IDBREAKGERA;
    std::string HRPREVDECPV;
    bool operator==(const TVALORANT&) const = default;
};
