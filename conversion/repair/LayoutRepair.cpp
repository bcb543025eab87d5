#include "LayoutRepair.h"

#include "Whole.h"

namespace viralon::repair {

namespace {

class LayoutRepair : public WordRepair
{
protected:
    void decide(std::vector<Piece>&, std::size_t, bool) override {}
};

} // namespace

std::unique_ptr<WordRepair> makeLayoutRepair()
{
    return std::make_unique<LayoutRepair>();
}

std::string fixLayout(std::string_view text)
{
    return throughWhole(*makeLayoutRepair(), text);
}

} // namespace viralon::repair
