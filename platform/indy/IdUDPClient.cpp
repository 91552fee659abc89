// Placeholder: being written.
#include "indy/IdUDPClient.h"

namespace indy {
EIdSocketError::EIdSocketError(int code) : EIdException("Socket Error # " + std::to_string(code)), code_(code) {}
TIdUDPClient::TIdUDPClient(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TIdUDPClient::~TIdUDPClient() = default;
void TIdUDPClient::Broadcast(std::string_view, std::uint16_t) {}
void TIdUDPClient::Send(std::string_view, std::uint16_t, std::string_view) {}
bool TIdUDPClient::SetProperty(const std::string&, const vcl::TPropValue&) { return false; }
void TIdUDPClient::Register() {}
int TIdUDPClient::EnsureSocket() { return -1; }
void TIdUDPClient::SetBroadcastOption(int, int) {}
}  // namespace indy
