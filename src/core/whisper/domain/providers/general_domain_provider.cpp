#include "general_domain_provider.h"

namespace {

// No vocabulary of its own: the recogniser as it comes.
const DomainTable table{
    "general", "General", "Standard transcription without domain specialization", "mic", nullptr, "", {}, {}};

} // namespace

GeneralDomainProvider::GeneralDomainProvider()
    : BuiltInDomainProvider(table)
{}
