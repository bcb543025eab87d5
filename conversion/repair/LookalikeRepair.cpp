#include "LookalikeRepair.h"

#include "Whole.h"

namespace viralon::repair {

namespace {

class LookalikeRepair : public WordRepair
{
protected:
    void decide(std::vector<Piece>&, std::size_t, bool) override {}
};

} // namespace

std::unique_ptr<WordRepair> makeLookalikeRepair()
{
    return std::make_unique<LookalikeRepair>();
}

std::string fixLookalikes(std::string_view text)
{
    return throughWhole(*makeLookalikeRepair(), text);
}

} // namespace viralon::repair
