// The tag API: flat calls through which the application, the tag lists, the tag data source
// and the tag-database facade reach the tag database of the gateway server without handling
// bus-model objects. It holds the one gateway workspace of the process and answers by name
// or by address, in texts.
//
// Conventions of every call:
// - a name argument is trimmed and compared without regard to case with the stored TagName;
// - an address argument is hexadecimal text without prefix ("38", " 0A "); text that is not
//   hexadecimal raises EConvertError;
// - results go into the caller's buffer: names padded with blanks to at least 32 characters
//   (project names 8), addresses as two upper-case hexadecimal digits padded to 32;
// - every call that reads the installation requires a connection first ("No Connection to
//   Qaldo present").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"

class TProject;
class TQaldoWorkSpace;
class TZarnApplication;
class TZarnGroup;
class TLevel;
class TZarnNetwork;

KEL_EXCEPTION(EQaldoAccessException, Exception)
KEL_EXCEPTION(ETagDLL_TagNameAlreadyExists, Exception)

// --- Module state

// The workspace; none until first needed.
TQaldoWorkSpace* GatewayWorkspace();
bool HasGatewayWorkspace();
// Returns when connected; else raises "No Connection to Qaldo present".
void RequireGatewayConnection();
[[noreturn]] void RaiseNoGatewayConnection();
// Makes the workspace when missing, with the current host (and port), and gives it to the
// unit-type factory as the workspace in which units are made.
void EnsureGatewayWorkspace();
// Disconnects and frees the workspace, when there is one.
void FreeGatewayWorkspace();
const std::string& GetGatewayHost();
// The port given to every communicator the API makes; the gateway's plain port unless a
// simulator on another port stands in for the server.
void SetGatewayPort(int port);

// --- Connection

// Connects (starting a local server first when the host is this machine) and loads the
// installation's projects. A server that cannot be reached or started leaves the workspace
// unconnected without an error; every other failure passes.
void ConnectGateway();
// Frees the workspace; the next call that needs one makes a fresh, unconnected one.
void DisconnectGateway();
bool IsGatewayConnected();
// A different host (exact comparison) replaces the workspace, connected again when the old
// one was.
void SetGatewayHost(const std::string& host);

// --- Projects

int GetProjectCount();
bool ProjectNameExists(const std::string& project);
// The project's networks are loaded; a project of a new name is made in the workspace only.
// Always true.
bool SelectOrCreateProject(const std::string& project);
void GetProjectNameByIndex(int index, std::string& buffer);
// Raises "Project \"NAME\" does not exist".
TProject* FindProjectByName(const std::string& project);
// Loads the project's networks; true when the server says the project must be upgraded
// first. False for no project.
bool LoadProjectNetworks(TProject* project);

// --- Networks

int GetNetworkCount(const std::string& project);
bool NetworkNameExists(const std::string& project, const std::string& network);
bool NetworkAddressExists(const std::string& project, const std::string& address);
void GetNetworkNameByIndex(const std::string& project, int index, std::string& buffer);
// The first network that is not a bridge; 32 blanks when there is none.
void GetLocalNetworkName(const std::string& project, std::string& buffer);
void GetNetworkAddressByName(const std::string& project, const std::string& network,
                             std::string& buffer);
TZarnNetwork* FindNetworkByName(TProject* project, const std::string& network);
TZarnNetwork* FindNetworkByAddress(TProject* project, const std::string& address);

// --- Applications: those of a project are its distinct application numbers, each named by
// the first network (in order) that has it.

// Clears the list and fills it with the distinct applications of the project.
void CollectProjectApplications(TProject* project, std::vector<TZarnApplication*>& applications);
int GetApplicationCount(const std::string& project);
void GetApplicationNameByIndex(const std::string& project, int index, std::string& buffer);
// The buffer stays as it was when no application has the name.
void GetApplicationAddressByName(const std::string& project, const std::string& application,
                                 std::string& buffer);
bool ApplicationAddressExists(const std::string& project, const std::string& address);
bool ApplicationNameExists(const std::string& project, const std::string& application);
// The application in every network of the project, each with its group 255 "<Unused>".
void CreateApplicationInProject(const std::string& project, const std::string& address,
                                const std::string& name);
TZarnApplication* FindApplicationByAddress(TZarnNetwork* network, int32_t number);
// Made (named as elsewhere in the project) when missing and create is set; else raises
// "Auto create of application failed".
TZarnApplication* FindOrCreateApplication(TZarnNetwork* network, const std::string& address,
                                          bool create);
// The project's name of the application number, else "Application " and the number.
std::string ApplicationNameByAddress(const std::string& project, const std::string& address);

// --- Groups

int GetGroupCount(const std::string& project, const std::string& network,
                  const std::string& application);
void GetGroupNameByIndex(const std::string& project, const std::string& network,
                         const std::string& application, int index, std::string& buffer);
void GetGroupAddressByName(const std::string& project, const std::string& network,
                           const std::string& application, const std::string& group,
                           std::string& buffer);
bool GroupAddressExists(const std::string& project, const std::string& network,
                        const std::string& application, const std::string& group);
bool GroupNameExists(const std::string& project, const std::string& network,
                     const std::string& application, const std::string& group);
// The lowest group number 0..254 that no group uses.
void GetFreeGroupAddress(const std::string& project, const std::string& network,
                         const std::string& application, std::string& buffer);
void CreateGroupInApplication(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& name);
void RenameGroupInApplication(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& name);
// The application is found or made whatever create says; the group is made ("Group n") only
// with create.
TZarnGroup* FindGroupByAddress(const std::string& project, const std::string& network,
                               const std::string& application, const std::string& group,
                               bool create);
TZarnGroup* FindGroupByName(const std::string& project, const std::string& network,
                            const std::string& application, const std::string& group);
bool GroupAddressInUse(TZarnApplication* application, int32_t number);

// --- Levels

int GetLevelCount(const std::string& project, const std::string& network,
                  const std::string& application, const std::string& group);
void GetLevelNameByIndex(const std::string& project, const std::string& network,
                         const std::string& application, const std::string& group, int index,
                         std::string& buffer);
void GetLevelAddressByName(const std::string& project, const std::string& network,
                           const std::string& application, const std::string& group,
                           const std::string& level, std::string& buffer);
bool LevelNameExists(const std::string& project, const std::string& network,
                     const std::string& application, const std::string& group,
                     const std::string& level);
// The last level of that name, or none.
TLevel* FindLevelByName(const std::string& project, const std::string& network,
                        const std::string& application, const std::string& group,
                        const std::string& level);

// --- Entry points: the names the application and the tag lists call.

inline constexpr auto& TagConnect = ConnectGateway;
inline constexpr auto& TagDisconnect = DisconnectGateway;
inline constexpr auto& TagIsConnected = IsGatewayConnected;
inline constexpr auto& TagSetHost = SetGatewayHost;
inline constexpr auto& TagProjectCount = GetProjectCount;
inline constexpr auto& TagProjectExists = ProjectNameExists;
inline constexpr auto& TagSelectProject = SelectOrCreateProject;
inline constexpr auto& TagProjectName = GetProjectNameByIndex;
inline constexpr auto& TagNetworkCount = GetNetworkCount;
inline constexpr auto& TagNetworkNameExists = NetworkNameExists;
inline constexpr auto& TagNetworkAddressExists = NetworkAddressExists;
inline constexpr auto& TagNetworkName = GetNetworkNameByIndex;
inline constexpr auto& TagLocalNetworkName = GetLocalNetworkName;
inline constexpr auto& TagNetworkAddress = GetNetworkAddressByName;
inline constexpr auto& TagApplicationCount = GetApplicationCount;
inline constexpr auto& TagApplicationName = GetApplicationNameByIndex;
inline constexpr auto& TagApplicationAddress = GetApplicationAddressByName;
inline constexpr auto& TagApplicationAddressExists = ApplicationAddressExists;
inline constexpr auto& TagApplicationNameExists = ApplicationNameExists;
inline constexpr auto& TagCreateApplication = CreateApplicationInProject;
inline constexpr auto& TagGroupCount = GetGroupCount;
inline constexpr auto& TagGroupName = GetGroupNameByIndex;
inline constexpr auto& TagGroupAddress = GetGroupAddressByName;
inline constexpr auto& TagGroupAddressExists = GroupAddressExists;
inline constexpr auto& TagGroupNameExists = GroupNameExists;
inline constexpr auto& TagFreeGroupAddress = GetFreeGroupAddress;
inline constexpr auto& TagCreateGroup = CreateGroupInApplication;
inline constexpr auto& TagRenameGroup = RenameGroupInApplication;
inline constexpr auto& TagLevelCount = GetLevelCount;
inline constexpr auto& TagLevelName = GetLevelNameByIndex;
inline constexpr auto& TagLevelAddress = GetLevelAddressByName;
inline constexpr auto& TagLevelNameExists = LevelNameExists;

// --- Helpers the tag texts share

// Hexadecimal address text, trimmed, without prefix; raises EConvertError.
int32_t HexArgument(const std::string& text);
// "%2.2x" (upper case) padded with blanks to 32.
std::string AddressResult(int32_t number);
// The text padded on the right with blanks to at least width characters.
std::string PadResult(const std::string& text, int width = 32);

// Module start: the host is "localhost", there is no workspace. The application manager is
// put into the application object by the shell side of this module (tagfacade gui).
void InitialiseTagApi();
// Clears the host; the application disconnects before.
void FinaliseTagApi();
