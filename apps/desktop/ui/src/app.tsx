// app.tsx: the frame around every screen: title bar, navigation, the error display and the
// current screen. Screens join the table below as their commands arrive.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { FolderDialog } from './components/folder_dialog';
import { pendingLabel } from './lib/assistants/assistants';
import { dismissError, watchErrors, type Shown } from './lib/errors';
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

type Screen = { path: string; title: string; area: Area; view: ComponentType };

// Home first, where the page opens; then the screens area by area, in the areas' order.
export const screens: Screen[] = [
  { path: 'home', title: 'Home', area: 'services', view: Home },
  { path: 'accounts', title: 'Accounts', area: 'books', view: Accounts },
  { path: 'transactions', title: 'Transactions', area: 'books', view: Transactions },
  { path: 'categories', title: 'Categories', area: 'books', view: Categories },
  { path: 'merchants', title: 'Merchants', area: 'books', view: Merchants },
  { path: 'rules', title: 'Rules', area: 'books', view: Rules },
  { path: 'close', title: 'Close', area: 'books', view: Close },
  { path: 'cash-flow', title: 'Cash flow', area: 'books', view: CashFlowScreen },
  { path: 'import', title: 'Import', area: 'import', view: ImportScreen },
  { path: 'budgets', title: 'Budgets', area: 'budgets', view: BudgetsScreen },
  { path: 'bills', title: 'Bills', area: 'budgets', view: BillsScreen },
  { path: 'business', title: 'Business', area: 'business', view: BusinessScreen },
  { path: 'mine-yours-ours', title: 'Mine, yours, ours', area: 'household', view: MineYoursScreen },
  { path: 'taxes', title: 'Taxes', area: 'planning', view: TaxesScreen },
  { path: 'retirement', title: 'Retirement', area: 'planning', view: RetirementScreen },
  { path: 'plans', title: 'Plans', area: 'planning', view: PlansScreen },
  { path: 'plan', title: 'Plan results', area: 'planning', view: PlanResultsScreen },
  { path: 'plan-check', title: 'Plan check', area: 'planning', view: PlanCheckScreen },
  { path: 'progress', title: 'Progress', area: 'planning', view: ProgressScreen },
  { path: 'calculators', title: 'Calculators', area: 'planning', view: CalculatorsScreen },
  { path: 'goals', title: 'Goals', area: 'goals', view: GoalsScreen },
  { path: 'debts', title: 'Debts', area: 'goals', view: DebtsScreen },
  { path: 'returns', title: 'Returns', area: 'goals', view: ReturnsScreen },
  { path: 'investments', title: 'Investments', area: 'goals', view: InvestmentsScreen },
  { path: 'student-loans', title: 'Student loans', area: 'goals', view: StudentLoansScreen },
  { path: 'stock-options', title: 'Stock options', area: 'goals', view: StockOptionsScreen },
  { path: 'estate', title: 'Estate', area: 'goals', view: EstateScreen },
  { path: 'estate-documents', title: 'Estate documents', area: 'goals', view: EstateDocumentsScreen },
  { path: 'survivor', title: 'Survivor', area: 'goals', view: SurvivorScreen },
  { path: 'family-timeline', title: 'Family timeline', area: 'goals', view: FamilyTimelineScreen },
  { path: 'overview', title: 'Overview', area: 'reports', view: OverviewScreen },
  { path: 'recap', title: 'Weekly recap', area: 'reports', view: RecapScreen },
  { path: 'net-worth', title: 'Net worth', area: 'reports', view: NetWorthScreen },
  { path: 'exports', title: 'Exports', area: 'reports', view: ExportsScreen },
  { path: 'documents', title: 'Documents', area: 'library', view: DocumentsScreen },
  { path: 'scan', title: 'Scan', area: 'library', view: ScanScreen },
  { path: 'camera', title: 'Camera', area: 'library', view: CameraScreen },
  { path: 'ai', title: 'AI', area: 'ai', view: AiSettingsScreen },
  { path: 'models', title: 'Models', area: 'ai', view: ModelsScreen },
  { path: 'ask', title: 'Ask', area: 'ask', view: AskScreen },
  { path: 'what-if', title: 'What if', area: 'ask', view: WhatIfScreen },
  { path: 'assistants', title: 'Assistants', area: 'assistants', view: AssistantsScreen },
  { path: 'household', title: 'Household', area: 'sync', view: HouseholdSyncScreen },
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

function useScreen(): Screen {
  const [screen, setScreen] = useState(() => screenOf(location.hash));
  useEffect(() => {
    const follow = () => setScreen(screenOf(location.hash));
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

export function App() {
  const screen = useScreen();
  const View = screen.view;
  const pending = usePendingSuggestions();
  useEffect(() => {
    document.title = `${screen.title} · Marlow`;
  }, [screen]);
  return (
    <div class="frame">
      <header class="bar">
        <span class="brand">Marlow</span>
      </header>
      <nav class="nav" aria-label="Screens">
        {screens.map((entry) => (
          <a
            key={entry.path}
            href={`#/${entry.path}`}
            class={entry === screen ? 'nav-item current' : 'nav-item'}
            aria-current={entry === screen ? 'page' : undefined}
            data-count={entry.path === 'assistants' && pending > 0 ? pending : undefined}
            title={entry.path === 'assistants' && pending > 0 ? pendingLabel(pending) : undefined}
          >
            {entry.title}
          </a>
        ))}
      </nav>
      <main class="screen">
        <ErrorDisplay />
        <UpdateBanner />
        <h1>{screen.title}</h1>
        <View key={screen.path} />
      </main>
      <FolderDialog />
    </div>
  );
}
