// A small unit catalogue for the unit and network dialogs: wired and wireless families with
// their categories, a hidden type, firmware revisions (one withdrawn), a type that requires a
// serial number, and the bridge and wireless gateway halves.
#pragma once

inline const char* const kTestCatalogXml = R"(<UnitCatalog>
<Units>
<Unit><UnitCode>KEY4</UnitCode><Description>Four key input unit</Description>
<UnitTitle>Family=Wired;Category=Keys</UnitTitle><CatalogNumber>ZB-K4</CatalogNumber>
<HasBurden>True</HasBurden><CurrentSupplied>0</CurrentSupplied><InputCount>4</InputCount>
<FirmwareRevisions>
<FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>1.9</MaxVersion><UnitType>KEY4</UnitType></FirmwareRevision>
<FirmwareRevision><MinVersion>2.0</MinVersion><MaxVersion>2.9</MaxVersion><UnitType>KEY4</UnitType><IsDefault>True</IsDefault></FirmwareRevision>
<FirmwareRevision><MinVersion>3.0</MinVersion><MaxVersion>3.9</MaxVersion><UnitType>KEY4</UnitType><IsReleased>True</IsReleased></FirmwareRevision>
</FirmwareRevisions></Unit>
<Unit><UnitCode>REL4</UnitCode><Description>Four channel relay</Description>
<UnitTitle>Family=Wired;Category=Relays</UnitTitle><CatalogNumber>ZB-R4</CatalogNumber><OutputCount>4</OutputCount>
<FirmwareRevisions><FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>REL4</UnitType></FirmwareRevision></FirmwareRevisions></Unit>
<Unit><UnitCode>REL8X</UnitCode><Description>Relay for service use</Description>
<UnitTitle>Family=Wired;Category=Service;HideInCatalog=true</UnitTitle><CatalogNumber>ZB-R8X</CatalogNumber></Unit>
<Unit><UnitCode>NBV2</UnitCode><Description>Network bridge</Description>
<UnitTitle>Family=Wired;Category=Bridges</UnitTitle><CatalogNumber>ZB-NB2</CatalogNumber>
<FirmwareRevisions><FirmwareRevision><MinVersion>2.0</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>NBV2</UnitType></FirmwareRevision></FirmwareRevisions></Unit>
<Unit><UnitCode>GWW</UnitCode><Description>Wireless gateway, wired side</Description>
<UnitTitle>Family=Wired;Category=Bridges</UnitTitle><CatalogNumber>ZB-GW</CatalogNumber>
<FirmwareRevisions><FirmwareRevision><MinVersion>1.5</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>GWW</UnitType></FirmwareRevision></FirmwareRevisions></Unit>
<Unit><UnitCode>WGW_FAR</UnitCode><Description>Wireless gateway, wireless side</Description>
<UnitTitle>Family=Wireless;Category=Gateways</UnitTitle><CatalogNumber>ZB-WGWF</CatalogNumber>
<FirmwareRevisions>
<FirmwareRevision><MinVersion>2.0</MinVersion><MaxVersion>2.9</MaxVersion><UnitType>WGW_FAR</UnitType></FirmwareRevision>
<FirmwareRevision><MinVersion>3.1</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>WGW_FAR</UnitType><IsDefault>True</IsDefault></FirmwareRevision>
</FirmwareRevisions></Unit>
<Unit><UnitCode>WKH4D1</UnitCode><Description>Wireless four key dimmer</Description>
<UnitTitle>Family=Wireless;Category=Keys</UnitTitle><CatalogNumber>ZW-K4D</CatalogNumber>
<HasBurden>True</HasBurden><CurrentSupplied>20</CurrentSupplied><InputCount>4</InputCount>
<FirmwareRevisions><FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>WKH4D1</UnitType></FirmwareRevision></FirmwareRevisions></Unit>
<Unit><UnitCode>WRC4</UnitCode><Description>Wireless ten key remote</Description>
<UnitTitle>Family=Wireless;Category=Remotes</UnitTitle><CatalogNumber>ZW-RC</CatalogNumber>
<FirmwareRevisions><FirmwareRevision><MinVersion>1.0</MinVersion><MaxVersion>9.0</MaxVersion><UnitType>WRC4</UnitType></FirmwareRevision></FirmwareRevisions></Unit>
</Units>
</UnitCatalog>)";
