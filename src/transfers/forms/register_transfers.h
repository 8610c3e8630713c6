#pragma once

namespace remit {

struct ProgramParts;

// The windows of the transfers that menu rows open by name: the working lists window spr_per and
// the confirmed transfers window spr_pack.
void registerTransfers(ProgramParts &parts);

} // namespace remit
