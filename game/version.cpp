// Placeholder so that the game library has a source until its first rules land.
namespace th {
const char* GameName() { return "Tavrin Hollow"; }
}  // namespace th
