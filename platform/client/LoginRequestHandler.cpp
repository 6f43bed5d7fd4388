/*
 * Sends one login and hands its answer to the client. The answer is stored in the client first and
 * reported afterwards, because the completion report reads it back from there. A flag in the
 * client, taken in SendRequest and released in the completion callback, keeps two logins from
 * running together.
 */
#include "platform/client/LoginRequestHandler.h"

#include "platform/client/PlatformClient.h"
#include "platform/client/RpcText.h"

namespace Solvo::Platform::RequestHandlers {

LoginRequestHandler::LoginRequestHandler(PlatformClient& client, VQClient::LoginRequest req)
    : RequestHandler(client),
      request(std::move(req)) {
    SetRequestStatus(RequestStatus::ReadyToSend);
}

void LoginRequestHandler::SendRequest(std::stop_token loopStop) {
    // One login at a time per client; the flag lives with the client, not with the class.
    bool expected = false;
    // A handler that finds the flag taken returns without an attempt, its status still
    // ReadyToSend.
    if (!_client.WaitingForLogin().compare_exchange_strong(expected, true)) {
        _client.Console("[LOGIN] Another login attempt in progress, skipping.");
        return;
    }
    _client.Console("[LOGIN] Attempting Login.");
    RunAttempt(loopStop);
}

void LoginRequestHandler::Call(std::stop_token attempt) {
    VQClient::LoginResponse response = _client.CallLogin(request, attempt);
    // Stored before the status says success; if CallLogin throws, neither happens and the previous
    // answer stays.
    _client.SetLoginResponse(response);
    _client.Console(std::string("[LOGIN] Login Succeeded. Session id: ") + PlatformClient::HIDDEN_SESSION_ID +
                    ", user id: " + response.VqUserID() + ", new user: " + (response.NewUser() ? "True" : "False"));
    SetRequestStatus(RequestStatus::SuccessCompleted);
}

std::string LoginRequestHandler::BackendErrorLine(const VQClient::ServiceError& error) const {
    return "[LOGIN] Login Failed with HalvaneError: " + ServiceErrorText(error);
}

std::string LoginRequestHandler::FailureLine(const std::exception& error) const {
    return "[LOGIN] Login Failed with unknown error. Exception: " + FailureDescription(error);
}

void LoginRequestHandler::OnRequestCompletedCallback(RequestStatus status) {
    // Released on success and failure alike, or later logins would be skipped, and before the
    // report, so subscribers find it free.
    _client.WaitingForLogin().store(false);
    _client.OnLoginRequestCompleted(status);
}

} // namespace Solvo::Platform::RequestHandlers
