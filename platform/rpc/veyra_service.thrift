// The backend's remote interface. Field ids, field types and call names are the wire
// contract with the client and must not change; names only matter to generated code.
// The one copy: each of the client's records beside it carries a field table that says the same
// (ids, names, wire types, in this order), the dev stack's backend (devstack/backend/gen-nodejs,
// committed) and the wire benchmark's reference encoder (generated at build time) are generated
// from it; scripts/check-idl.sh fails when any of them drifts.

namespace netstd Solvo.Platform.VQClient
// Generated C++ is only the benchmark's reference, built beside the client's records.
namespace cpp veyra_reference
namespace js Solvo.Platform.VQClient

enum OS {
  Android = 1,
  iOS = 2
}

enum ContractType {
  ZEL = 1,
  KRN = 2
}

enum ErrorCode {
  UnknownError = 1,
  InvalidSession = 2,
  InvalidCredentials = 3,
  InvalidSDKAPIKey = 4
}

struct SessionProperties {
  1: optional OS os,
  2: optional string idfa,
  3: optional string sdkVersion,
  4: optional string appVersion,
  5: optional string bundleID,
  6: optional i32 build,
  7: optional i64 installTime,      // ms since 1970-01-01 UTC
  8: optional string deviceModel,
  9: optional string osVersion
}

struct LoginRequest {
  1: optional string apiKey,
  2: optional string vqUserID,
  3: optional string authToken,
  4: optional string deviceToken,
  5: optional SessionProperties properties
}

struct LoginResponse {
  1: optional string sessionID,
  2: optional bool newUser,
  3: optional string vqUserID,
  4: optional string authToken,
  5: optional string deviceToken,
  6: optional i64 serverTime,       // ms since 1970-01-01 UTC
  7: optional i32 batchSize,
  8: optional bool debugPanel
}

struct AnalyticsEvent {
  1: optional string name,
  2: optional i64 timestamp,        // ms since 1970-01-01 UTC
  3: optional map<string, string> data,
  4: optional string replay_id,
  5: optional i64 gameSessionID,
  6: optional bool isOffline
}

struct TokenBalance {
  1: optional ContractType ct,
  2: optional string nftID,
  3: optional string tokens         // decimal text
}

struct RewardingWindow {
  1: optional string nftID,
  2: optional i64 secs
}

exception ServiceError {
  1: optional ErrorCode code,
  2: optional string msg,
  3: optional map<string, string> params
}

service Service {
  LoginResponse login(1: LoginRequest req) throws (1: ServiceError error),
  bool trackEvents(1: string sessionID, 2: list<AnalyticsEvent> events) throws (1: ServiceError error),
  TokenBalance getTokenBalance(1: string sessionID, 2: string walletAddr, 3: string nftID) throws (1: ServiceError error),
  RewardingWindow getRewardingWindow(1: string sessionID, 2: string nftID) throws (1: ServiceError error)
}
