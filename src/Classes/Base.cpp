#include "Classes/Base.h"

#include "Utils/Logger.h"
#include "Utils/ObjectPersist.h"

#include <QIODevice>

namespace grabwire {

namespace {

QString NotPreparedForXML(const TObject* AObject)
{
    return QStringLiteral("Класс %1 не подготовлен для XML-сериализации")
        .arg(AObject ? AObject->ClassName() : QString());
}

QString NotPreparedToReceive(const TObject* AObject)
{
    return QStringLiteral("Класс ") + (AObject ? AObject->ClassName() : QString())
        + QStringLiteral(" не подготовлен для получения значений свойств от другого объекта");
}

QString NotPreparedToGive(const TObject* AObject)
{
    return QStringLiteral("Класс ") + (AObject ? AObject->ClassName() : QString())
        + QStringLiteral(" не подготовлен для передачи значений свойств другому объекту");
}

template <class T> IPtr<T> MakeContained(IInterface* AController, TObject* AOwner)
{
    IPtr<T> facet(new T(AController, AOwner));
    facet->AfterConstruction();
    return facet;
}

} // namespace

TInterfacedObjectADC::TInterfacedObjectADC(bool AAutoDestroy)
    : FRefCount(AAutoDestroy)
{
}

int32_t TInterfacedObjectADC::AddRef() noexcept
{
    return FRefCount.AddRef();
}

int32_t TInterfacedObjectADC::Release() noexcept
{
    return FRefCount.Release([this] { delete this; }, [this] { ReferencesReleased(); });
}

void TInterfacedObjectADC::Lock()
{
    FLock.lock();
}

void TInterfacedObjectADC::Unlock()
{
    FLock.unlock();
}

void TInterfacedObjectADC::Free()
{
    if (FRefCount.AutoDestroy() && FRefCount.Count() != 0) {
        throw EInvalidPointer(QStringLiteral("Invalid pointer operation"));
    }
    delete this;
}

IPtr<IXMLPersistence> TInterfacedObjectADC::GetXMLPersistence()
{
    Assert(TObjectPersist::CanSerialize(this), NotPreparedForXML(this));
    return MakeContained<TXMLPersistence>(this, this);
}

IPtr<IObjectAssign> TInterfacedObjectADC::GetObjectAssign()
{
    Assert(TObjectPersist::CanSerialize(this), NotPreparedToReceive(this));
    return MakeContained<TObjectAssign>(this, this);
}

void TFreeObject::operator()(TInterfacedObjectADC* AObject) const noexcept
{
    if (!AObject) {
        return;
    }
    try {
        AObject->Free();
    } catch (const std::exception& E) {
        VxLogException(E, QStringLiteral(" TFreeObject "));
    }
}

TCustomPersistence::TCustomPersistence(IInterface* AController, TObject* AOwner)
    : TContainedObjectADC(AController, true)
    , FOwner(AOwner)
{
    Assert(AController != nullptr && AOwner != nullptr);
}

bool TCustomPersistence::Check() const
{
    return TObjectPersist::CanSerialize(FOwner);
}

bool TCustomPersistence::Check(TObject* AObject)
{
    return TObjectPersist::CanSerialize(AObject);
}

void TObjectAssign::Assign(TObject* ASource)
{
    if (!TCustomPersistence::Check()) {
        throw Exception(NotPreparedToReceive(FOwner));
    }
    Assert(ASource != nullptr);
    if (!TCustomPersistence::Check(ASource)) {
        throw Exception(NotPreparedToGive(ASource));
    }
    TObjectPersist::Assign(ASource, FOwner);
}

void TObjectAssign::AssignTo(TObject* ADest)
{
    TObjectPersist::Assign(FOwner, ADest);
}

bool TXMLPersistence::Check(bool ARaiseException)
{
    if (TCustomPersistence::Check()) {
        return true;
    }
    if (ARaiseException) {
        throw Exception(NotPreparedForXML(FOwner));
    }
    return false;
}

void TXMLPersistence::FromStream(QIODevice* AStream)
{
    Check(true);
    Assert(AStream != nullptr);
    const std::shared_ptr<pugi::xml_document> doc
        = TObjectPersist::ParseXMLDocument(AStream->readAll());
    TObjectPersist::FromXMLDoc(FOwner, doc.get());
}

void TXMLPersistence::FromDoc(const pugi::xml_document* AXMLDoc)
{
    Check(true);
    TObjectPersist::FromXMLDoc(FOwner, AXMLDoc);
}

void TXMLPersistence::FromFile(const QString& AFileName)
{
    Check(true);
    TObjectPersist::FromXMLFile(FOwner, AFileName);
}

void TXMLPersistence::FromString(const QString& AXML)
{
    Check(true);
    TObjectPersist::FromXMLString(FOwner, AXML);
}

void TXMLPersistence::ToStream(QIODevice* AStream)
{
    Check(true);
    Assert(AStream != nullptr);
    const QByteArray data = TObjectPersist::ToXMLString(FOwner).toUtf8();
    if (AStream->write(data) != data.size()) {
        throw EInOutError(QStringLiteral("Stream write error"));
    }
}

std::shared_ptr<pugi::xml_document> TXMLPersistence::ToDoc()
{
    Check(true);
    std::shared_ptr<pugi::xml_document> doc;
    TObjectPersist::ToXMLDoc(FOwner, doc);
    return doc;
}

void TXMLPersistence::ToFile(const QString& AFileName)
{
    Check(true);
    TObjectPersist::ToXMLFile(FOwner, AFileName);
}

QString TXMLPersistence::ToString()
{
    Check(true);
    return TObjectPersist::ToXMLString(FOwner);
}

} // namespace grabwire
