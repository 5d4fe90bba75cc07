// The articles kept out of the warehouse: a reduced article with its supplier's conditions.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/lookups.h"
#include "records/unwanted_article.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/unwanted_articles.h"

namespace velto {

namespace {

// Only another unwanted article takes the code: a warehouse article may share it.
Result unwanted_code_free(const PageEdit<UnwantedArticle>& edit)
{
    return refuse_taken_code(UnwantedArticle::by_code, edit.page.code.view(), msg::duplicate_code);
}

constexpr PageCheck<UnwantedArticle> unwanted_article_checks[] = {
    {UnwantedArticlePage::tags::code, unwanted_code_free}};

class UnwantedArticleCard : public ArchiveCard<UnwantedArticle>
{
public:
    CardDescription description() const override { return card_of_archive(UnwantedArticle::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        UnwantedArticle article = master(desc);
        set_notes_title(title, article.code.view(), article.description.view());
    }

protected:
    bool notes_by_code() const override { return true; }
    Tag stored_code_field() const override { return UnwantedArticlePage::tags::code; }
    std::span<const PageCheck<UnwantedArticle>> checks() const override { return unwanted_article_checks; }
};

} // namespace

const CardMaker declared_card::unwanted_article_card = made_card<UnwantedArticleCard>;

} // namespace velto
