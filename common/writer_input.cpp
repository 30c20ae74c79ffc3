#include "writer_input.h"

#include "host/action_item.h"
#include "host/global_parameters.h"

namespace writerinput {

Step next(const ActionItem& writer, const OneRow* row, bool stopAsked)
{
    const GlobalParameters* run = writer.globalParameters;
    if (stopAsked || (run && run->runStatus.load() != GlobalParameters::Running))
        return Step::Abandoned;
    return row ? Step::Row : Step::End;
}

} // namespace writerinput
