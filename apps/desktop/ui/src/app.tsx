// app.tsx: the frame around every screen: title bar, navigation, the error display and the
// current screen. Screens join the table below as their commands arrive.
import type { ComponentType } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

import { FolderDialog } from './components/folder_dialog';
import { pendingLabel } from './lib/assistants/assistants';
import { clearErrors, dismissError, watchErrors, type Shown } from './lib/errors';
import { Accounts } from './screens/books/accounts';
import { CashFlowScreen } from './screens/books/cashflow';
import { Categories } from './screens/books/categories';
import { Close } from './screens/books/close';
import { Merchants } from './screens/books/merchants';
import { Rules } from './screens/books/rules';
import { Transactions } from './screens/books/transactions';
import { ImportScreen } from './screens/import/import';
import { BillsScreen } from './screens/budgets/bills';
import { BudgetsScreen } from './screens/budgets/budgets';
import { BusinessScreen } from './screens/business/business';
import { MineYoursScreen } from './screens/household/mine_yours';
import { CalculatorsScreen } from './screens/planning/calculators';
import { PlanCheckScreen } from './screens/planning/plan_check';
import { PlanResultsScreen } from './screens/planning/plan_results';
import { PlansScreen } from './screens/planning/plans';
import { ProgressScreen } from './screens/planning/progress';
import { RetirementScreen } from './screens/planning/retirement';
import { TaxesScreen } from './screens/planning/taxes';
import { DebtsScreen } from './screens/goals/debts';
import { EstateScreen } from './screens/goals/estate';
import { EstateDocumentsScreen } from './screens/goals/estate_documents';
import { FamilyTimelineScreen } from './screens/goals/family_timeline';
import { GoalsScreen } from './screens/goals/goals';
import { InvestmentsScreen } from './screens/goals/investments';
import { ReturnsScreen } from './screens/goals/returns';
import { StockOptionsScreen } from './screens/goals/stock_options';
import { StudentLoansScreen } from './screens/goals/student_loans';
import { SurvivorScreen } from './screens/goals/survivor';
import { ExportsScreen } from './screens/reports/exports';
import { NetWorthScreen } from './screens/reports/net_worth';
import { OverviewScreen } from './screens/reports/overview';
import { RecapScreen } from './screens/reports/recap';
import { CameraScreen } from './screens/library/camera';
import { DocumentsScreen } from './screens/library/documents';
import { ScanScreen } from './screens/library/scan';
import { AiSettingsScreen } from './screens/ai/ai_settings';
import { ModelsScreen } from './screens/ai/models';
import { AskScreen } from './screens/ask/ask';
import { WhatIfScreen } from './screens/ask/whatif';
import { AssistantsScreen, usePendingSuggestions } from './screens/assistants/assistants';
import { HouseholdSyncScreen } from './screens/sync/household_sync';
import { BanksScreen } from './screens/banks/banks';
import { ConnectionsScreen } from './screens/banks/connections';
import { BackupsScreen } from './screens/backups/backups';
import { AboutScreen } from './screens/services/about';
import { Home } from './screens/services/home';
import { UpdateBanner } from './screens/services/services';

// The areas of the household's money, as the folders of api/, lib/ and screens/ name them.
export type Area =
  | 'books'
  | 'import'
  | 'budgets'
  | 'business'
  | 'household'
  | 'planning'
  | 'goals'
  | 'reports'
  | 'library'
  | 'ai'
  | 'ask'
  | 'assistants'
  | 'sync'
  | 'banks'
  | 'backups'
  | 'services';

// The navigation's groups, in their order; each area's screens join one group.
export type Group = 'books' | 'budgets' | 'planning' | 'documents' | 'household' | 'ai' | 'settings';

export const groupTitles: Record<Group, string> = {
  books: 'Books',
  budgets: 'Budgets and bills',
  planning: 'Planning',
  documents: 'Documents',
  household: 'Household',
  ai: 'Assistants and AI',
  settings: 'Settings',
};

// Where an area's screens sit. Connections names "Settings, Household / AI / Assistants /
// Backups", so the screens that set those up are in Settings; what a person asks the AI stays
// in its own group.
const areaGroups: Record<Area, Group> = {
  books: 'books',
  import: 'books',
  reports: 'books',
  business: 'books',
  budgets: 'budgets',
  planning: 'planning',
  goals: 'planning',
  library: 'documents',
  household: 'household',
  ask: 'ai',
  ai: 'settings',
  assistants: 'settings',
  sync: 'settings',
  banks: 'settings',
  backups: 'settings',
  services: 'settings',
};

// `group` places a screen away from its area's group: the estate, survivor and family pages are
// about the household's people, not its plan.
type Screen = { path: string; title: string; area: Area; group?: Group; view: ComponentType };

export const groupOf = (screen: Screen): Group => screen.group ?? areaGroups[screen.area];

// Home first, where the page opens and outside any group; then the screens group by group, in
// the navigation's order.
export const screens: Screen[] = [
  { path: 'home', title: 'Home', area: 'services', view: Home },
  { path: 'overview', title: 'Overview', area: 'reports', view: OverviewScreen },
  { path: 'accounts', title: 'Accounts', area: 'books', view: Accounts },
  { path: 'transactions', title: 'Transactions', area: 'books', view: Transactions },
  { path: 'import', title: 'Import', area: 'import', view: ImportScreen },
  { path: 'categories', title: 'Categories', area: 'books', view: Categories },
  { path: 'merchants', title: 'Merchants', area: 'books', view: Merchants },
  { path: 'rules', title: 'Rules', area: 'books', view: Rules },
  { path: 'close', title: 'Close', area: 'books', view: Close },
  { path: 'cash-flow', title: 'Cash flow', area: 'books', view: CashFlowScreen },
  { path: 'net-worth', title: 'Net worth', area: 'reports', view: NetWorthScreen },
  { path: 'recap', title: 'Weekly recap', area: 'reports', view: RecapScreen },
  { path: 'exports', title: 'Exports', area: 'reports', view: ExportsScreen },
  { path: 'business', title: 'Business', area: 'business', view: BusinessScreen },
  { path: 'budgets', title: 'Budgets', area: 'budgets', view: BudgetsScreen },
  { path: 'bills', title: 'Bills', area: 'budgets', view: BillsScreen },
  { path: 'retirement', title: 'Retirement', area: 'planning', view: RetirementScreen },
  { path: 'plans', title: 'Plans', area: 'planning', view: PlansScreen },
  { path: 'plan', title: 'Plan results', area: 'planning', view: PlanResultsScreen },
  { path: 'plan-check', title: 'Plan check', area: 'planning', view: PlanCheckScreen },
  { path: 'progress', title: 'Progress', area: 'planning', view: ProgressScreen },
  { path: 'taxes', title: 'Taxes', area: 'planning', view: TaxesScreen },
  { path: 'calculators', title: 'Calculators', area: 'planning', view: CalculatorsScreen },
  { path: 'goals', title: 'Goals', area: 'goals', view: GoalsScreen },
  { path: 'debts', title: 'Debts', area: 'goals', view: DebtsScreen },
  { path: 'returns', title: 'Returns', area: 'goals', view: ReturnsScreen },
  { path: 'investments', title: 'Investments', area: 'goals', view: InvestmentsScreen },
  { path: 'student-loans', title: 'Student loans', area: 'goals', view: StudentLoansScreen },
  { path: 'stock-options', title: 'Stock options', area: 'goals', view: StockOptionsScreen },
  { path: 'documents', title: 'Documents', area: 'library', view: DocumentsScreen },
  { path: 'scan', title: 'Scan', area: 'library', view: ScanScreen },
  { path: 'camera', title: 'Camera', area: 'library', view: CameraScreen },
  { path: 'mine-yours-ours', title: 'Mine, yours, ours', area: 'household', view: MineYoursScreen },
  { path: 'family-timeline', title: 'Family timeline', area: 'goals', group: 'household', view: FamilyTimelineScreen },
  { path: 'survivor', title: 'Survivor', area: 'goals', group: 'household', view: SurvivorScreen },
  { path: 'estate', title: 'Estate', area: 'goals', group: 'household', view: EstateScreen },
  { path: 'estate-documents', title: 'Estate documents', area: 'goals', group: 'household', view: EstateDocumentsScreen },
  { path: 'ask', title: 'Ask', area: 'ask', view: AskScreen },
  { path: 'what-if', title: 'What if', area: 'ask', view: WhatIfScreen },
  { path: 'household', title: 'Household', area: 'sync', view: HouseholdSyncScreen },
  { path: 'ai', title: 'AI', area: 'ai', view: AiSettingsScreen },
  { path: 'models', title: 'Models', area: 'ai', view: ModelsScreen },
  { path: 'assistants', title: 'Assistants', area: 'assistants', view: AssistantsScreen },
  { path: 'banks', title: 'Banks', area: 'banks', view: BanksScreen },
  { path: 'connections', title: 'Connections', area: 'banks', view: ConnectionsScreen },
  { path: 'backups', title: 'Backups', area: 'backups', view: BackupsScreen },
  { path: 'about', title: 'About', area: 'services', view: AboutScreen },
];

// The screen named by the address ("#/home", "#/transactions?uncategorized=1"), else the first.
function screenOf(hash: string): Screen {
  const path = hash.startsWith('#/') ? hash.slice(2).split('?')[0] : '';
  return screens.find((screen) => screen.path === path) ?? screens[0];
}

// Leaving a screen takes its messages away before the next screen draws, so that none of the
// next one's is lost.
function useScreen(): Screen {
  const [screen, setScreen] = useState(() => screenOf(location.hash));
  useEffect(() => {
    let current = screenOf(location.hash);
    const follow = () => {
      const next = screenOf(location.hash);
      if (next !== current) clearErrors();
      current = next;
      setScreen(next);
    };
    addEventListener('hashchange', follow);
    return () => removeEventListener('hashchange', follow);
  }, []);
  return screen;
}

export function ErrorDisplay() {
  const [list, setList] = useState<Shown[]>([]);
  useEffect(() => watchErrors(setList), []);
  if (list.length === 0) return null;
  return (
    <div class="errors" role="alert">
      {list.map((entry) => (
        <div class="error" key={entry.id}>
          <p class="error-text">{entry.message}</p>
          <button type="button" onClick={() => dismissError(entry.id)} aria-label="Dismiss">
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

function NavItem({ entry, current, pending }: { entry: Screen; current: Screen; pending: number }) {
  const counted = entry.path === 'assistants' && pending > 0;
  return (
    <a
      href={`#/${entry.path}`}
      class={entry === current ? 'nav-item current' : 'nav-item'}
      aria-current={entry === current ? 'page' : undefined}
      data-count={counted ? pending : undefined}
      title={counted ? pendingLabel(pending) : undefined}
    >
      {entry.title}
    </a>
  );
}

// The screens by group, one group open at first: the current screen's. A group the person opens
// stays open; moving to a screen opens its group.
function Navigation({ screen, pending }: { screen: Screen; pending: number }) {
  const [open, setOpen] = useState<Set<Group>>(() => new Set(screen === screens[0] ? [] : [groupOf(screen)]));
  useEffect(() => {
    if (screen !== screens[0]) setOpen((now) => (now.has(groupOf(screen)) ? now : new Set([...now, groupOf(screen)])));
  }, [screen]);
  const toggle = (group: Group) =>
    setOpen((now) => {
      const next = new Set(now);
      if (!next.delete(group)) next.add(group);
      return next;
    });
  return (
    <nav class="nav" aria-label="Screens">
      <NavItem entry={screens[0]} current={screen} pending={pending} />
      {(Object.keys(groupTitles) as Group[]).map((group) => {
        const members = screens.slice(1).filter((entry) => groupOf(entry) === group);
        const shown = open.has(group);
        const counted = !shown && members.some((entry) => entry.path === 'assistants') && pending > 0;
        return (
          <div key={group} class="nav-group" data-group={group}>
            <button
              type="button"
              class={members.includes(screen) ? 'nav-group-head holds-current' : 'nav-group-head'}
              aria-expanded={shown}
              aria-controls={`nav-${group}`}
              data-count={counted ? pending : undefined}
              title={counted ? pendingLabel(pending) : undefined}
              onClick={() => toggle(group)}
            >
              <span class="nav-group-name">{groupTitles[group]}</span>
            </button>
            <div id={`nav-${group}`} class="nav-group-items" role="group" aria-label={groupTitles[group]} hidden={!shown}>
              {members.map((entry) => (
                <NavItem key={entry.path} entry={entry} current={screen} pending={pending} />
              ))}
            </div>
          </div>
        );
      })}
    </nav>
  );
}

export function App() {
  const screen = useScreen();
  const View = screen.view;
  const pending = usePendingSuggestions();
  const main = useRef<HTMLElement>(null);
  useEffect(() => {
    document.title = `${screen.title} · Marlow`;
    // A screen opens at its top, not where the one before was scrolled to.
    main.current?.scrollTo(0, 0);
  }, [screen]);
  return (
    <div class="frame">
      <header class="bar">
        <span class="brand">Marlow</span>
      </header>
      <Navigation screen={screen} pending={pending} />
      <main class="screen" ref={main}>
        <ErrorDisplay />
        <UpdateBanner />
        <h1>{screen.title}</h1>
        <View key={screen.path} />
      </main>
      <FolderDialog />
    </div>
  );
}
