/*
 * Resolves each CNG function once, at construction, through the library member initialised before
 * them.
 */
#include "engine/cng_api_win.h"

// HashData gives the type of &BCryptHashData and the name "BCryptHashData"; decltype does not
// evaluate its operand, so no static import arises.
#define CNG_FUNCTION(name) library_.Get<decltype(&BCrypt##name)>("BCrypt" #name)

TCngApi::TCngApi()
    : library_(L"bcrypt.dll"),
      OpenAlgorithmProvider(CNG_FUNCTION(OpenAlgorithmProvider)),
      CloseAlgorithmProvider(CNG_FUNCTION(CloseAlgorithmProvider)),
      CreateHash(CNG_FUNCTION(CreateHash)),
      DestroyHash(CNG_FUNCTION(DestroyHash)),
      HashData(CNG_FUNCTION(HashData)),
      FinishHash(CNG_FUNCTION(FinishHash)),
      ImportKeyPair(CNG_FUNCTION(ImportKeyPair)),
      DestroyKey(CNG_FUNCTION(DestroyKey)),
      VerifySignature(CNG_FUNCTION(VerifySignature)) {}
